// What a path is, whatever its spelling: its full long name, the final path of what it
// reaches, and whether it is a link itself; and the spellings that reach one file.
#include "platform/codepage.h"
#include "tests/platform/contract_env.h"
#include "platform/current_folder.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/path_identity.h"

using namespace platform;

class PathIdentityContract : public ContractTest {
  protected:
    // A folder and a file with long names, a folder with a file, and links to a file, to a
    // folder and to nothing.
    void SetUp() override {
        ContractTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(CreateFolder(InFolder("Long Folder Name")));
        WriteBytes(InFolder("Long Folder Name\\Readme Document.html"), "readme");
        WriteBytes(InFolder("file.txt"), "file");
        ASSERT_TRUE(CreateFolder(InFolder("target")));
        WriteBytes(InFolder("target\\inside.txt"), "inside");
        ASSERT_TRUE(MakeLinks({{"flink", "file.txt", LinkKind::File},
                               {"dlink", "target", LinkKind::Folder},
                               {"dangling", "missing", LinkKind::File}}));
        folderAlias_ = ShortNameOf(InFolder("Long Folder Name"));
        fileAlias_ = ShortNameOf(InFolder("Long Folder Name\\Readme Document.html"));
        ASSERT_FALSE(folderAlias_.empty());
        ASSERT_FALSE(fileAlias_.empty());
        const auto folder = FinalPath(Folder());
        ASSERT_TRUE(folder.has_value());
        final_ = *folder;
    }

    // The 8.3 alias the search gives an entry ("" when none).
    static std::string ShortNameOf(const std::string& path) {
        FoundEntry entry;
        return FileSearch::Start(path, &entry).IsValid() ? entry.shortName : std::string();
    }

    static std::string Folded(const std::optional<std::string>& text) {
        return text ? LowerCase(*text) : "none";
    }

    std::string folderAlias_, fileAlias_;
    std::string final_; // the folder's own final path
};

TEST_F(PathIdentityContract, TheFinalPathFollowsEveryLinkAndGivesLongNamesAsStored) {
    const std::string verbatim = "\\\\?\\" + Folder() + "\\";
    const std::string device = "\\\\.\\" + Folder() + "\\";
    const struct {
        std::string path;
        const char* reached; // from the folder; nullptr: none
    } kCases[] = {
        {InFolder("target"), "target"},
        {InFolder("TARGET\\INSIDE.TXT"), "target\\inside.txt"},
        {InFolder("dlink"), "target"},
        {InFolder("dlink\\inside.txt"), "target\\inside.txt"},
        {InFolder("flink"), "file.txt"},
        {InFolder("dlink\\..\\flink"), "file.txt"},
        {InFolder(folderAlias_ + "\\" + fileAlias_), "Long Folder Name\\Readme Document.html"},
        {verbatim + "dlink\\inside.txt", "target\\inside.txt"},
        {device + "x\\..\\flink", "file.txt"},
        // Windows passes the rest of a "\\?\" path on unparsed: ".." is no step up there.
        {verbatim + "x\\..\\file.txt", nullptr},
        {InFolder("dangling"), nullptr},
        {InFolder("missing"), nullptr},
        {InFolder("missing\\inside.txt"), nullptr},
    };
    for (const auto& c : kCases) {
        const auto reached = FinalPath(c.path);
        EXPECT_EQ(reached.value_or("none"),
                  c.reached ? final_ + "\\" + c.reached : std::string("none"))
            << c.path;
    }
    EXPECT_EQ(final_.substr(1, 2), ":\\") << final_; // the "C:\..." form
}

TEST_F(PathIdentityContract, IsLinkTellsOfTheNameItself) {
    // A link on the way to a name does not make the name a link.
    const struct {
        const char* name;
        bool link;
    } kCases[] = {
        {"dlink", true},     {"flink", true},
        {"DLINK", true},     {"target", false},
        {"file.txt", false}, {"dlink\\inside.txt", false},
        {"missing", false},  {"Long Folder Name\\Readme Document.html", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IsLink(InFolder(c.name)), c.link) << c.name;
    EXPECT_FALSE(IsLink(InFolder(folderAlias_)));
}

TEST_F(PathIdentityContract, ADanglingLinkIsALinkStill) {
    if (UnderWine()) {
        EXPECT_FALSE(IsLink(InFolder("dangling")));
        GTEST_SKIP() << "Wine 8 sees nothing of a dangling link: GetFileAttributesA fails with "
                        "error 2 and FILE_FLAG_OPEN_REPARSE_POINT opens nothing";
    }
    EXPECT_TRUE(IsLink(InFolder("dangling")));
}

TEST_F(PathIdentityContract, TheFullLongNameResolvesTheSpellingButNoLink) {
    const std::string verbatim = "\\\\?\\" + Folder() + "\\";
    const std::string device = "\\\\.\\" + Folder() + "\\";
    const std::string longFile = "Long Folder Name\\Readme Document.html";
    const struct {
        std::string path;
        std::string name; // from the folder; "-": none
    } kCases[] = {
        {InFolder("Long Folder Name\\.\\..\\Long Folder Name//Readme Document.html"), longFile},
        {Folder() + "\\\\" + folderAlias_ + "\\" + fileAlias_, longFile},
        {InFolder(folderAlias_ + "\\missing\\MORE~1.TXT"), "Long Folder Name\\missing\\MORE~1.TXT"},
        {InFolder("Long Folder Name. "), "Long Folder Name"},
        {InFolder("dlink\\inside.txt"), "dlink\\inside.txt"},
        {InFolder("dangling"), "dangling"},
        {verbatim + folderAlias_, "Long Folder Name"},
        {device + "x\\..\\" + folderAlias_ + "/" + fileAlias_, longFile},
        // What Windows passes on unparsed and no ordinary path reaches.
        {verbatim + "x\\..\\target", "-"},
        {verbatim + "Long Folder Name/Readme Document.html", "-"},
        {verbatim + "target.", "-"},
        // No valid name.
        {InFolder("*.txt"), "-"},
        {InFolder("a|b"), "-"},
        {"\\\\server\\share\\file.txt", "-"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Folded(FullLongName(c.path)),
                  c.name == "-" ? "none" : LowerCase(Folder() + "\\" + c.name))
            << c.path;
    }
}

TEST_F(PathIdentityContract, TheFullLongNameOfARelativePathStartsAtTheCurrentFolder) {
    const std::string previous = CurrentFolder();
    ASSERT_TRUE(SetCurrentFolder(InFolder("Long Folder Name")));
    const struct {
        const char* path;
        std::string name; // from the folder
    } kCases[] = {
        {"Readme Document.html", "Long Folder Name\\Readme Document.html"},
        {"..\\target\\inside.txt", "target\\inside.txt"},
        {".\\..\\file.txt", "file.txt"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Folded(FullLongName(c.path)), LowerCase(Folder() + "\\" + c.name)) << c.path;
    EXPECT_EQ(Folded(FullLongName("\\")), LowerCase(Folder().substr(0, 3)));
    SetCurrentFolder(previous);
}

TEST_F(PathIdentityContract, SpellingsOfOneFileReachIt) {
    // The device prefixes reach what the plain path reaches; "\\?\" only as written.
    const std::string plain = InFolder("target\\inside.txt");
    const struct {
        std::string path;
        bool reaches;
    } kCases[] = {
        {"\\\\?\\" + plain, true},
        {"\\\\.\\" + InFolder("target\\x\\..\\inside.txt"), true},
        {"\\\\.\\" + InFolder("target/inside.txt"), true},
        {"//?/" + InFolder("target/inside.txt"), true}, // "\\?\" only when spelled so
        {"\\\\?\\" + InFolder("target\\x\\..\\inside.txt"), false},
        {"\\\\?\\" + InFolder("target/inside.txt"), false},
        {"\\\\?\\" + InFolder("target\\inside.txt."), false},
        {InFolder("target\\inside.txt."), true},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(GetFileAttrs(c.path) != kInvalidAttributes, c.reaches) << c.path;
        EXPECT_EQ(ReadBytes(c.path), c.reaches ? "inside" : "<missing>") << c.path;
    }
    // The volume, not its root folder.
    EXPECT_EQ(GetFileAttrs("\\\\?\\" + Folder().substr(0, 2)), kInvalidAttributes);
}

TEST_F(PathIdentityContract, WindowsMakesAliasesFromTheNamesFirstCharacters) {
    // "first six usable characters~n.ext", numbered on from the first clash.
    WriteBytes(InFolder("Long Folder Name\\Readme Documents.html"), "x");
    const std::string second = ShortNameOf(InFolder("Long Folder Name\\Readme Documents.html"));
    if (UnderWine())
        GTEST_SKIP() << "Wine 8 makes its aliases from a hash of the name: " << folderAlias_ << ", "
                     << fileAlias_ << ", " << second;
    EXPECT_EQ(folderAlias_, "LONGFO~1");
    EXPECT_EQ(fileAlias_, "README~1.HTM");
    EXPECT_EQ(second, "README~2.HTM");
    EXPECT_EQ(ShortNameOf(InFolder("file.txt")), ""); // a valid 8.3 name has none
}
