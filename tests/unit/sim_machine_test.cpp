// The simulated machine behaves like the Windows it stands for where the program's routines
// rely on it: code pages, path forms, the rights to the registry and to folders, and the
// record of file calls and the end of a process.
#include <gtest/gtest.h>

#include "common/registry_strings.h"
#include "platform/codepage.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/kernel_objects.h"
#include "platform/process_control.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"

using platform::kCurrentUser;
using platform::kLocalMachine;
using platform::kUsers;

TEST(SimCodePage, JapaneseLowerCaseNeverChangesASecondByteAlone) {
    sim::Machine machine;
    machine.codePage = 932;
    // The katakana "a" (0x83 0x41) has 'A' as its second byte; it stays. Full-width capital
    // A (0x82 0x60) becomes full-width small a (0x82 0x81). Single-byte katakana stay.
    EXPECT_EQ(platform::LowerCase("AB\x83\x41\x82\x60\xB1Z"), "ab\x83\x41\x82\x81\xB1z");
    EXPECT_TRUE(platform::IsLeadByte(0x83));
    EXPECT_TRUE(platform::IsLeadByte(0xE0));
    EXPECT_FALSE(platform::IsLeadByte(0xA1));
    EXPECT_FALSE(platform::IsLeadByte('\\'));
    // A lead byte at the very end has no second byte to protect.
    EXPECT_EQ(platform::LowerCase("A\x83"), "a\x83");
}

TEST(SimPaths, FormsThatNameTheSameFolder) {
    sim::Machine machine;
    machine.AddFolder("C:\\Program Files\\Pictorva 6");
    machine.currentDirectory = "C:\\Program Files";
    for (const char* path : {"C:\\Program Files\\Pictorva 6", "c:/program files/PICTORVA 6/",
                             "C:\\\\Program Files\\\\Pictorva 6", "Pictorva 6", ".\\Pictorva 6",
                             "..\\Program Files\\Pictorva 6", "\\Program Files\\Pictorva 6",
                             "C:\\Program Files\\.\\Pictorva 6"})
        EXPECT_TRUE(platform::PathExists(path)) << path;
    EXPECT_FALSE(platform::PathExists("D:\\Program Files"));
    EXPECT_FALSE(platform::PathExists("\\\\server\\share"));
}

TEST(SimPaths, PathsOfMoreThan259CharactersDoNotExist) {
    sim::Machine machine;
    const std::string folder = "C:\\" + std::string(240, 'f');
    machine.AddFile(folder + "\\" + std::string(15, 'n'), "259 characters in all");
    EXPECT_TRUE(platform::PathExists(folder + "\\" + std::string(15, 'n')));
    EXPECT_FALSE(platform::PathExists(folder + "\\" + std::string(15, 'n') + "\\"));
    EXPECT_FALSE(platform::PathExists(folder + "\\.\\" + std::string(15, 'n')));
    EXPECT_FALSE(platform::CreateFolder(folder + "\\" + std::string(8, 'n')));
}

TEST(SimPaths, JapaneseTrailBackslashIsNoSeparator) {
    sim::Machine machine;
    machine.codePage = 932;
    machine.AddFolder("C:\\Data\\\x95\x5c");
    EXPECT_EQ(machine.List("C:\\Data"), std::vector<std::string>{"\x95\x5c"});
    EXPECT_TRUE(platform::PathExists("C:\\Data\\\x95\x5c\\"));
}

TEST(SimRegistry, RightsOfAUserWithoutAdministratorRights) {
    sim::Machine machine;
    machine.LoadUserHive("S-1-5-21-1-2-3-1002");
    machine.userIsAdministrator = false;
    const struct {
        platform::RegKey root;
        std::string path;
        bool writable;
    } kCases[] = {
        {kLocalMachine, "SOFTWARE", false},
        {kUsers, "S-1-5-21-1-2-3-1002\\Software", false},
        {kUsers, ".DEFAULT\\Software", false},
        {kCurrentUser, "Software", true},
        {kUsers, machine.currentUserSid + "\\Software", true},
    };
    for (const auto& c : kCases) {
        platform::ScopedKey key;
        EXPECT_EQ(platform::OpenKey(c.root, c.path.c_str(), platform::kKeyRead, key.out()),
                  platform::kErrorSuccess)
            << c.path;
        EXPECT_EQ(platform::OpenKey(c.root, c.path.c_str(), platform::kKeyAllAccess, key.out()),
                  c.writable ? platform::kErrorSuccess : platform::kErrorAccessDenied)
            << c.path;
    }
}

TEST(SimFiles, AUserWithoutAdministratorRightsChangesNothingMachineWide) {
    // Program Files and the Windows folder keep what they hold; the temporary folder under
    // Windows, and folders of no rule, are everyone's. Administrators may change them all.
    struct Case {
        const char* folder;
        bool userMay;
    };
    for (const Case& c : {Case{"C:\\Program Files\\Pictorva 6", false}, Case{"C:\\Windows", false},
                          Case{"C:\\Windows\\Temp", true}, Case{"C:\\Users\\Ann", true}}) {
        for (const bool administrator : {false, true}) {
            sim::Machine machine;
            const std::string f = c.folder;
            machine.AddFile(f + "\\file.txt", "x");
            machine.AddFile(f + "\\moved.txt", "x");
            machine.AddFolder(f + "\\Empty");
            machine.userIsAdministrator = administrator;
            const bool may = administrator || c.userMay;
            SCOPED_TRACE(f + (administrator ? ", administrator" : ", user"));
            EXPECT_EQ(platform::CreateFolder(f + "\\New"), may);
            EXPECT_EQ(platform::RemoveFolder(f + "\\Empty"), may);
            EXPECT_EQ(platform::StreamFile::Open(f + "\\made.txt", "w").IsOpen(), may);
            EXPECT_EQ(platform::StreamFile::Open(f + "\\file.txt", "a").IsOpen(), may);
            EXPECT_TRUE(platform::StreamFile::Open(f + "\\file.txt", "r").IsOpen());
            EXPECT_EQ(platform::SetFileAttrs(f + "\\file.txt", platform::kAttrNormal), may);
            EXPECT_EQ(platform::CopyFileTo(f + "\\file.txt", f + "\\copy.txt"), may);
            EXPECT_EQ(platform::CopyFileTo(f + "\\file.txt", "C:\\Elsewhere.txt"), true);
            EXPECT_EQ(platform::MoveFileTo(f + "\\moved.txt", f + "\\renamed.txt"), may);
            EXPECT_EQ(platform::RemoveFile(f + "\\file.txt"), may);
        }
    }
}

TEST(SimRegistry, CurrentUserIsTheUsersOwnLoadedHive) {
    sim::Machine machine;
    common::WriteRegistryString(kCurrentUser, "Software\\Quillmark", "V", "x");
    EXPECT_EQ(machine.GetRegString(kUsers, machine.currentUserSid + "\\Software\\Quillmark", "V"),
              "x");
    // HKEY_CLASSES_ROOT shows the machine's classes.
    common::WriteRegistryString(kLocalMachine, "SOFTWARE\\Classes\\.png", nullptr, "pngfile");
    EXPECT_EQ(common::ReadRegistryString(platform::kClassesRoot, ".png", nullptr), "pngfile");
}

TEST(SimFiles, FileCallsTellTheirOutcomeWithWindowsErrorsAndTheLinesRead) {
    sim::Machine machine;
    machine.AddFile("C:\\Src\\a.txt", "a");
    machine.AddFile("C:\\Src\\list.log", "one\r\ntwo");
    machine.AddFile("C:\\Dst\\held.txt", "held").hold = sim::Hold::Exclusive;
    std::vector<sim::FileCall> told;
    machine.callObserver.returned = [&](const sim::FileCall& call) { told.push_back(call); };
    EXPECT_TRUE(platform::CopyFileTo("C:\\Src\\a.txt", "C:\\Dst\\a.txt"));
    EXPECT_FALSE(platform::CopyFileTo("C:\\Src\\missing.txt", "C:\\Dst\\m.txt"));
    EXPECT_FALSE(platform::CopyFileTo("C:\\Src\\a.txt", "C:\\Nowhere\\a.txt"));
    EXPECT_FALSE(platform::RemoveFile("C:\\Dst\\held.txt"));
    {
        auto stream = platform::StreamFile::Open("C:\\Src\\list.log", "r");
        char line[16];
        while (stream.GetLine(line, sizeof line)) {
        }
        stream.Rewind();
        stream.GetLine(line, sizeof line);
    }
    machine.callObserver.returned = nullptr;
    EXPECT_TRUE(platform::RemoveFile("C:\\Dst\\a.txt"));

    struct Expected {
        const char* call;
        const char* other;
        bool ok;
        std::uint32_t error;
    };
    const Expected kExpected[] = {
        {"CopyFileTo", "C:\\Dst\\a.txt", true, 0},
        {"CopyFileTo", "C:\\Dst\\m.txt", false, sim::kErrorFileNotFound},
        {"CopyFileTo", "C:\\Nowhere\\a.txt", false, sim::kErrorPathNotFound},
        {"RemoveFile", "", false, sim::kErrorSharingViolation},
        {"GetLine", "one\n", true, 0},
        {"GetLine", "two", true, 0},
        {"GetLine", "", false, 0}, // the end of the file
        {"GetLine", "one\n", true, 0},
    };
    ASSERT_EQ(told.size(), std::size(kExpected));
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        EXPECT_EQ(told[i].call, kExpected[i].call) << i;
        EXPECT_EQ(told[i].other, kExpected[i].other) << i;
        EXPECT_EQ(told[i].ok, kExpected[i].ok) << i;
        EXPECT_EQ(told[i].error, kExpected[i].error) << i;
    }
    // A rewind starts a new pass, numbered apart from the first.
    EXPECT_EQ(told[4].stream, told[6].stream);
    EXPECT_NE(told[6].stream, told[7].stream);
    // A copy over a file of the same name is told from one that makes the file.
    told.clear();
    machine.callObserver.returned = [&](const sim::FileCall& call) { told.push_back(call); };
    EXPECT_TRUE(platform::CopyFileTo("C:\\Src\\a.txt", "C:\\Src\\b.txt"));
    EXPECT_TRUE(platform::CopyFileTo("C:\\Src\\a.txt", "C:\\Src\\b.txt"));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_FALSE(told[0].overwrote);
    EXPECT_TRUE(told[1].overwrote);
}

TEST(SimFiles, AProgramsHoldOnItsFileEndsWithTheProgram) {
    sim::Machine machine;
    const std::uint32_t product = machine.Processes().Start();
    sim::FsNode& image = machine.AddFile("C:\\App\\Pictrv6.exe", "exe");
    image.hold = sim::Hold::RunningImage;
    image.holder = product;
    machine.AddFile("C:\\App\\other.dll", "dll").hold = sim::Hold::Exclusive;
    EXPECT_FALSE(platform::RemoveFile("C:\\App\\Pictrv6.exe"));
    EXPECT_TRUE(platform::TerminateProcessById(product));
    EXPECT_TRUE(platform::RemoveFile("C:\\App\\Pictrv6.exe"));
    // A hold that no process is named for lasts until Windows starts again.
    EXPECT_FALSE(platform::RemoveFile("C:\\App\\other.dll"));
}

namespace {

// A program's object whose clean-up makes a named mutex, so a test can see whether it ran.
struct CleanUpThatMarks {
    explicit CleanUpThatMarks(std::vector<std::string>* log, std::string name)
        : log_(log), name_(std::move(name)) {}
    ~CleanUpThatMarks() {
        const platform::KernelHandle made = platform::CreateNamedMutex(name_);
        log_->push_back(name_ + (made != 0 ? " reached the machine" : " refused"));
        platform::CloseKernelHandle(made);
    }
    std::vector<std::string>* log_;
    std::string name_;
};

} // namespace

TEST(SimProcesses, KilledProgramsCleanUpNeverReachesTheMachine) {
    // A normal exit runs the program's clean-up while it still runs, newest object first; a
    // killed process's objects are freed with every call they make refused; the machine's own
    // end frees what is left.
    std::vector<std::string> log;
    {
        sim::Machine machine;
        auto& processes = machine.Processes();
        const auto exiting = processes.Start();
        const auto killed = processes.Start();
        const auto left = processes.Start();
        processes.Keep(exiting, std::make_unique<CleanUpThatMarks>(&log, "first"));
        processes.Keep(exiting, std::make_unique<CleanUpThatMarks>(&log, "second"));
        processes.Keep(killed, std::make_unique<CleanUpThatMarks>(&log, "killed"));
        processes.Keep(left, std::make_unique<CleanUpThatMarks>(&log, "left"));

        processes.Exit(exiting);
        EXPECT_FALSE(processes.IsRunning(exiting));
        processes.End(killed);
        EXPECT_EQ(log, (std::vector<std::string>{"second reached the machine",
                                                 "first reached the machine", "killed refused"}));
        EXPECT_TRUE(processes.mutexes.count("first") != 0);
        EXPECT_TRUE(processes.mutexes.count("killed") == 0);
        EXPECT_TRUE(processes.IsRunning(left));
    }
    EXPECT_EQ(log.back(), "left refused");
}
