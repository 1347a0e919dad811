// A package's source folder as pvpack reads it and lays it on the simulated machine: the files
// the setup reads are there whole, every other file as a stand-in for its bytes; a link that
// leads back into its own folder is refused rather than followed without end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/package_fixture.h"
#include "pvpack/package_folder.h"
#include "platform/sim/machine.h"

namespace {

namespace fs = std::filesystem;

TEST(PackageFolder, TheFilesTheSetupReadsArePlacedWholeAndTheOthersAsStandIns) {
    pvpack_test::PackageDir dir;
    // Larger than one piece of the digest's reading, with a change in its last piece.
    std::string big(3 * 1024 * 1024 + 17, 'x');
    std::string bigChanged = big;
    bigChanged.back() = 'y';
    dir.Write("PictrvUnInst.log", "File Copy: a.dat\r\n");
    dir.Write("pictrv6.EXE", "MZ version");
    dir.Write("agreement.txt", "the terms");
    dir.Write("a.dat", big);
    dir.Write("Sub/b.dat", bigChanged);
    dir.Write("Sub/same.dat", big);
    dir.Write("Sub/agreement.txt", "not the setup's");
    pvpack::PackageFolder folder;
    std::string error;
    ASSERT_TRUE(pvpack::ReadPackageFolder(dir.Path(), &folder, &error)) << error;
    sim::Machine machine;
    pvpack::PlacePackage(folder, "C:\\Package");

    EXPECT_EQ(machine.FileText("C:\\Package\\PictrvUnInst.log"), "File Copy: a.dat\r\n");
    EXPECT_EQ(machine.FileText("C:\\Package\\Pictrv6.exe"), "MZ version");
    EXPECT_EQ(machine.FileText("C:\\Package\\agreement.txt"), "the terms");
    EXPECT_EQ(machine.FileText("C:\\Package\\a.dat"), pvpack::StandInFor(big));
    EXPECT_EQ(machine.FileText("C:\\Package\\Sub\\same.dat"), pvpack::StandInFor(big));
    EXPECT_EQ(machine.FileText("C:\\Package\\Sub\\b.dat"), pvpack::StandInFor(bigChanged));
    EXPECT_EQ(machine.FileText("C:\\Package\\Sub\\agreement.txt"),
              pvpack::StandInFor("not the setup's"));
    // Other bytes, or the same bytes and one more, stand in otherwise.
    EXPECT_NE(pvpack::StandInFor(big), pvpack::StandInFor(bigChanged));
    EXPECT_NE(pvpack::StandInFor(""), pvpack::StandInFor(std::string(1, '\0')));
    EXPECT_LT(machine.FileText("C:\\Package\\a.dat").size(), 100u);
}

TEST(PackageFolder, ALinkBackIntoItsOwnFolderIsRefused) {
    const struct {
        const char* link;
        const char* target; // relative to the link's folder
        bool refused;
    } kCases[] = {
        {"Filters/up", "..", true},
        {"Filters/self", ".", true},
        {"Filters/root", "../..", true},
        {"Filters/palettes", "../Palettes", false},
    };
    for (const auto& c : kCases) {
        pvpack_test::PackageDir dir;
        dir.Write("Filters/Blur.pvf", "blur");
        dir.Write("Palettes/classic.pal", "palette");
        fs::create_directory_symlink(c.target, fs::path(dir.Path()) / c.link);
        pvpack::PackageFolder folder;
        std::string error;
        EXPECT_EQ(pvpack::ReadPackageFolder(dir.Path(), &folder, &error), !c.refused) << c.link;
        if (c.refused) {
            EXPECT_NE(error.find("a link to a folder that holds it"), std::string::npos) << error;
        } else {
            EXPECT_EQ(folder.files.size(), 3u) << c.link;
        }
    }
}

TEST(PackageFolder, NamesAreJudgedAsWindowsOfTheCodePageHoldsThem) {
    // In code page 932 a second byte that is the byte of a backslash belongs to its character;
    // letters Windows folds (accented ones in 1252 too) make two names one.
    const struct {
        unsigned codePage;
        std::vector<std::string> names;
        std::vector<std::string> refused;
    } kCases[] = {
        {932, {"\x95\x5C.pvf", "\x83\x41.txt", "\x83\x61.txt"}, {}},
        {932, {"\x82\x60.txt", "\x82\x81.txt"}, {"\x82\x81.txt"}},
        {1252, {"\x95\x5C.pvf"}, {"\x95\x5C.pvf"}},
        {1252, {"CAF\xC9.txt", "Caf\xE9.txt"}, {"Caf\xE9.txt"}},
    };
    for (const auto& c : kCases) {
        pvpack_test::PackageDir dir;
        for (const std::string& name : c.names)
            dir.Write(name, name);
        pvpack::PackageFolder folder;
        std::string error;
        ASSERT_TRUE(pvpack::ReadPackageFolder(dir.Path(), &folder, &error, c.codePage)) << error;
        EXPECT_EQ(folder.refusedNames, c.refused) << c.names[0];
        EXPECT_EQ(folder.files.size(), c.names.size() - c.refused.size()) << c.names[0];
    }
}

} // namespace
