// Finding an earlier installation, the default destination, the setup's folder and versions.
#include <gtest/gtest.h>

#include "app/program.h"
#include "platform/sim/machine.h"
#include "platform/sim/program_image.h"
#include "records/discovery.h"

using platform::kLocalMachine;

namespace {

// Registry key under the local machine whose "Path" value names the installed folder whenever that
// value is non-empty.
constexpr char kProductKey[] = "SOFTWARE\\Quillmark\\Pictorva 6";
constexpr char kAppPathKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pictrv6.exe";
constexpr char kWindowsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Each test gets its own simulated machine, and SetUp calls app::StartProcessState before every
// test body.
class Discovery : public ::testing::Test {
  protected:
    sim::Machine machine;
    void SetUp() override { app::StartProcessState(); }
};

} // namespace

// The Path value wins when non-empty, losing only a trailing backslash; otherwise the App Paths
// default value gives the folder before "\Pictrv6.exe", matched with its letter case, so
// "PICTRV6.EXE" or a bare name yields "" and a leading quote is kept.
TEST_F(Discovery, InstalledFolderFromThePathValueOrTheAppPathsEntry) {
    const struct {
        const char* path;    // nullptr: no value
        const char* appPath; // nullptr: no value
        const char* folder;
    } kCases[] = {
        {"C:\\Apps\\Pictorva 6\\", nullptr, "C:\\Apps\\Pictorva 6"},
        {"C:\\Apps\\Pictorva 6", "D:\\Other\\Pictrv6.exe", "C:\\Apps\\Pictorva 6"},
        {"D:\\Gone", nullptr, "D:\\Gone"}, // not checked for existence
        {nullptr, "C:\\Apps\\P6\\Pictrv6.exe", "C:\\Apps\\P6"},
        {"", "C:\\Apps\\P6\\Pictrv6.exe", "C:\\Apps\\P6"},
        {nullptr, "C:\\Apps\\P6\\PICTRV6.EXE", ""},
        {nullptr, "\"C:\\Apps\\P6\\Pictrv6.exe\"", "\"C:\\Apps\\P6"},
        {nullptr, "C:\\Apps\\P6\\\\Pictrv6.exe", "C:\\Apps\\P6"},
        {nullptr, "Pictrv6.exe", ""},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : kCases) {
        // Each case sets its values on a new machine, so nothing one case wrote is read by the
        // next.
        sim::Machine fresh;
        if (c.path)
            fresh.SetRegString(kLocalMachine, kProductKey, "Path", c.path);
        if (c.appPath)
            fresh.SetRegString(kLocalMachine, kAppPathKey, nullptr, c.appPath);
        EXPECT_EQ(records::FindInstalledFolder(), c.folder)
            << (c.path ? c.path : "-") << " / " << (c.appPath ? c.appPath : "-");
    }
}

// A ProgramFilesDir value loses its trailing backslash; an empty one falls back to the Windows
// folder's drive, so "E:\OS\WINNT" gives "E:\Program Files".
TEST_F(Discovery, DefaultFolderFromTheRegistryOrTheWindowsDrive) {
    machine.SetRegString(kLocalMachine, kWindowsKey, "ProgramFilesDir", "D:\\Programs\\");
    EXPECT_EQ(records::DefaultProgramFilesFolder(), "D:\\Programs");

    machine.SetRegString(kLocalMachine, kWindowsKey, "ProgramFilesDir", "");
    machine.system.windowsFolder = "C:\\WINDOWS";
    EXPECT_EQ(records::DefaultProgramFilesFolder(), "C:\\Program Files");
    machine.system.windowsFolder = "E:\\OS\\WINNT";
    EXPECT_EQ(records::DefaultProgramFilesFolder(), "E:\\Program Files");
}

// The folder is returned without a trailing separator, even at a drive root, where "C:\setup.exe"
// gives "C:".
TEST_F(Discovery, SetupFolderIsTheProgramsFolder) {
    machine.programPath = "C:\\Downloads\\Pictorva\\setup.exe";
    EXPECT_EQ(records::SetupProgramFolder(), "C:\\Downloads\\Pictorva");
    machine.programPath = "C:\\setup.exe";
    EXPECT_EQ(records::SetupProgramFolder(), "C:");
    // Under code page 932 the 0x5c byte after lead byte 0x95 is the second half of one character,
    // not a separator, so it stays in the folder name.
    machine.codePage = 932;
    machine.programPath = "C:\\\x95\x5c\\setup.exe";
    EXPECT_EQ(records::SetupProgramFolder(), "C:\\\x95\x5c");
}

// ProgramImage's four numbers come back as major, minor, build and revision.
TEST_F(Discovery, VersionOfAProductExecutable) {
    machine.AddFile("C:\\Src\\Pictrv6.exe", sim::ProgramImage(6, 70, 1, 3));
    machine.AddFile("C:\\Src\\Plain.exe", sim::ProgramImageWithoutVersion());
    const common::ProductVersion v = records::ReadFileVersion("C:\\Src\\Pictrv6.exe");
    EXPECT_EQ(v.major, 6u);
    EXPECT_EQ(v.minor, 70u);
    EXPECT_EQ(v.build, 1u);
    EXPECT_EQ(v.revision, 3u);

    // A file without a version resource and a missing file both give an all-zero version, which
    // packs to 0.
    for (const char* path : {"C:\\Src\\Plain.exe", "C:\\Src\\Missing.exe"}) {
        const common::ProductVersion none = records::ReadFileVersion(path);
        EXPECT_EQ(records::PackedVersion(none), 0u) << path;
        EXPECT_EQ(none.major, 0u) << path;
    }
}

TEST_F(Discovery, PackedVersions) {
    const struct {
        common::ProductVersion version; // revision, build, minor, major
        std::uint32_t packed;
    } kCases[] = {
        {{0, 1, 70, 6}, 6700100u},
        {{0, 0, 100, 5}, 6000000u},
        {{0, 0, 0, 6}, 6000000u},
        {{5, 0, 10, 6}, 6100005u},
        {{65535, 65535, 65535, 65535},
         65535u * 1000000u + 65535u * 10000u + 65535u * 100u + 65535u},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(records::PackedVersion(c.version), c.packed)
            << c.version.major << "." << c.version.minor;
    // Versions compare by their packed numbers: 6.10.0.5 is older than 6.20.0.0.
    EXPECT_LT(records::PackedVersion({5, 0, 10, 6}), records::PackedVersion({0, 0, 20, 6}));
}
