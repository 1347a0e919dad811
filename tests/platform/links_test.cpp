// Links (junctions and symbolic links) as the file calls meet them: followed on the way to a
// name, and at the name itself as each call says. Every case runs as Windows has it and as
// Wine 8 has it: the simulated machine runs both (its own links, and its model of Wine's,
// sim::SystemModel::linksAsWine); under Wine a case where Windows differs is skipped, naming
// what Wine does, and its Wine form is checked instead.
#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/path_identity.h"
#include "platform/temp_folder.h"
#include "tests/platform/contract_env.h"

using namespace platform;

namespace {

enum class Links { AsWindows, AsWine };

void PrintTo(Links links, std::ostream* out) {
    *out << (links == Links::AsWindows ? "as Windows" : "as Wine");
}

// What a call answered and what the folder held afterwards.
struct Outcome {
    bool ok;
    const char* picture;
};

// Each case starts from the same folder (LinksContract::SetUp), where it may add a link to
// nothing, and makes one call.
using At = std::function<std::string(const std::string&)>;
struct LinkCase {
    const char* name;
    const char* dangling; // a file link of that name to nothing, made for the case
    bool (*call)(const At& at);
    Outcome windows;
    Outcome wine;
};

void PrintTo(const LinkCase& linkCase, std::ostream* out) {
    *out << linkCase.name;
}

std::string Describe(const Outcome& outcome) {
    return std::string(outcome.ok ? "succeeds" : "fails") + ", leaving " + outcome.picture;
}

#define REST                                                                                       \
    "dlink->target elink->empty empty/ file.txt=file flink->file.txt new.txt=new target/ "         \
    "target/inside.txt=inside"

const LinkCase kCases[] = {
    {"NothingDone", nullptr, [](const At&) { return true; }, {true, REST}, {true, REST}},
    {"DeleteFileOfAFileLink",
     nullptr,
     [](const At& at) { return RemoveFile(at("flink")); },
     {true, "dlink->target elink->empty empty/ file.txt=file new.txt=new target/ "
            "target/inside.txt=inside"},
     {true, "dlink->target elink->empty empty/ new.txt=new target/ target/inside.txt=inside"}},
    {"DeleteFileOfAFolderLink",
     nullptr,
     [](const At& at) { return RemoveFile(at("dlink")); },
     {false, REST},
     {false, REST}},
    {"DeleteFileThroughAFolderLink",
     nullptr,
     [](const At& at) { return RemoveFile(at("dlink\\inside.txt")); },
     {true, "dlink->target elink->empty empty/ file.txt=file flink->file.txt new.txt=new target/"},
     {true, "dlink->target elink->empty empty/ file.txt=file flink->file.txt new.txt=new target/"}},
    {"RemoveDirectoryOfAFolderLink",
     nullptr,
     [](const At& at) { return RemoveFolder(at("dlink")); },
     {true, "elink->empty empty/ file.txt=file flink->file.txt new.txt=new target/ "
            "target/inside.txt=inside"},
     {false, REST}},
    {"RemoveDirectoryOfALinkToAnEmptyFolder",
     nullptr,
     [](const At& at) { return RemoveFolder(at("elink")); },
     {true, "dlink->target empty/ file.txt=file flink->file.txt new.txt=new target/ "
            "target/inside.txt=inside"},
     {true,
      "dlink->target file.txt=file flink->file.txt new.txt=new target/ target/inside.txt=inside"}},
    {"RemoveDirectoryOfAFileLink",
     nullptr,
     [](const At& at) { return RemoveFolder(at("flink")); },
     {false, REST},
     {false, REST}},
    {"CreateDirectoryThroughAFolderLink",
     nullptr,
     [](const At& at) { return CreateFolder(at("dlink\\sub")); },
     {true, REST " target/sub/"},
     {true, REST " target/sub/"}},
    {"MoveFileOfAFileLink",
     nullptr,
     [](const At& at) { return MoveFileTo(at("flink"), at("moved")); },
     {true, "dlink->target elink->empty empty/ file.txt=file moved->file.txt new.txt=new target/ "
            "target/inside.txt=inside"},
     {true, "dlink->target elink->empty empty/ moved=file new.txt=new target/ "
            "target/inside.txt=inside"}},
    {"MoveFileOfAFolderLink",
     nullptr,
     [](const At& at) { return MoveFileTo(at("dlink"), at("moved")); },
     {true, "elink->empty empty/ file.txt=file flink->file.txt moved->target new.txt=new target/ "
            "target/inside.txt=inside"},
     {true, "elink->empty empty/ file.txt=file flink->file.txt moved/ moved/inside.txt=inside "
            "new.txt=new"}},
    {"MoveFileReplacingAFileLink",
     nullptr,
     [](const At& at) { return MoveFileReplacing(at("new.txt"), at("flink")); },
     {true, "dlink->target elink->empty empty/ file.txt=file flink=new target/ "
            "target/inside.txt=inside"},
     {true, "dlink->target elink->empty empty/ file.txt=file flink=new target/ "
            "target/inside.txt=inside"}},
    {"MoveFileReplacingAFolderLink",
     nullptr,
     [](const At& at) { return MoveFileReplacing(at("new.txt"), at("dlink")); },
     {false, REST},
     {false, REST}},
    {"CopyFileOntoAFileLink",
     nullptr,
     [](const At& at) { return CopyFileTo(at("new.txt"), at("flink")); },
     {true, "dlink->target elink->empty empty/ file.txt=new flink->file.txt new.txt=new target/ "
            "target/inside.txt=inside"},
     {true, "dlink->target elink->empty empty/ file.txt=new flink->file.txt new.txt=new target/ "
            "target/inside.txt=inside"}},
    {"CopyFileFromAFileLink",
     nullptr,
     [](const At& at) { return CopyFileTo(at("flink"), at("copy")); },
     {true, "copy=file " REST},
     {true, "copy=file " REST}},
    {"WritingThroughAFileLink",
     nullptr,
     [](const At& at) {
         auto file = StreamFile::Open(at("flink"), "wb");
         return file.IsOpen() && file.PutText("written");
     },
     {true, "dlink->target elink->empty empty/ file.txt=written flink->file.txt new.txt=new "
            "target/ target/inside.txt=inside"},
     {true, "dlink->target elink->empty empty/ file.txt=written flink->file.txt new.txt=new "
            "target/ target/inside.txt=inside"}},
    // How a link in the install folder gives way to a real file without being written
    // through: a copy under a temporary name beside it, moved onto its name.
    {"CopyToATemporaryNameMovedOntoTheLink",
     nullptr,
     [](const At& at) {
         const std::string temporary = CreateTempFile(at(""), "pv");
         return !temporary.empty() && CopyFileTo(at("new.txt"), temporary) &&
                MoveFileReplacing(temporary, at("flink"));
     },
     {true, "dlink->target elink->empty empty/ file.txt=file flink=new new.txt=new target/ "
            "target/inside.txt=inside"},
     {true, "dlink->target elink->empty empty/ file.txt=file flink=new new.txt=new target/ "
            "target/inside.txt=inside"}},
    // A link to nothing: Wine sees no entry there.
    {"ADanglingLinkStays",
     "dangling",
     [](const At&) { return true; },
     {true, "dangling->? " REST},
     {true, REST}},
    {"AccessOfADanglingLink",
     "dangling",
     [](const At& at) { return PathExists(at("dangling")); },
     {true, "dangling->? " REST},
     {false, REST}},
    {"DeleteFileOfADanglingLink",
     "dangling",
     [](const At& at) { return RemoveFile(at("dangling")); },
     {true, REST},
     {false, REST}},
    {"CreateDirectoryOfADanglingLink",
     "dangling",
     [](const At& at) { return CreateFolder(at("dangling")); },
     {false, "dangling->? " REST},
     {false, REST}},
    {"MoveFileReplacingADanglingLink",
     "dangling",
     [](const At& at) { return MoveFileReplacing(at("new.txt"), at("dangling")); },
     {true, "dangling=new dlink->target elink->empty empty/ file.txt=file flink->file.txt target/ "
            "target/inside.txt=inside"},
     {true, "dangling=new dlink->target elink->empty empty/ file.txt=file flink->file.txt target/ "
            "target/inside.txt=inside"}},
    {"CopyFileOntoADanglingLink",
     "dangling",
     [](const At& at) { return CopyFileTo(at("new.txt"), at("dangling")); },
     {true, "dangling->missing dlink->target elink->empty empty/ file.txt=file flink->file.txt "
            "missing=new new.txt=new target/ target/inside.txt=inside"},
     {true, "dangling->missing dlink->target elink->empty empty/ file.txt=file flink->file.txt "
            "missing=new new.txt=new target/ target/inside.txt=inside"}},
};

} // namespace

class LinksContract : public ContractTest {
  protected:
    // A file, a folder with a file, an empty folder, a file to copy or move, and a link to
    // each of the three.
    void SetUp() override {
        ContractTest::SetUp();
        if (HasFatalFailure())
            return;
        WriteBytes(InFolder("file.txt"), "file");
        ASSERT_TRUE(CreateFolder(InFolder("target")));
        WriteBytes(InFolder("target\\inside.txt"), "inside");
        ASSERT_TRUE(CreateFolder(InFolder("empty")));
        WriteBytes(InFolder("new.txt"), "new");
        ASSERT_TRUE(MakeLinks({{"flink", "file.txt", LinkKind::File},
                               {"dlink", "target", LinkKind::Folder},
                               {"elink", "empty", LinkKind::Folder}}));
        const auto folder = FinalPath(Folder());
        ASSERT_TRUE(folder.has_value());
        final_ = *folder + "\\";
    }

    // Switches to the links of the mode; false when this platform cannot have them.
    bool UseLinks(Links links) { return links == Links::AsWindows || TreatLinksAsWine(); }

    // The folder as the file calls show it, entry after entry in name order: "name=bytes" for
    // a file, "name/" for a folder and then its own entries, "name->where" for a link (where
    // it leads, from the folder; "?" when nowhere).
    std::string Picture(const std::string& below = "") {
        std::vector<std::string> names;
        FoundEntry entry;
        FileSearch search = FileSearch::Start(InFolder(below + "*"), &entry);
        for (bool found = search.IsValid(); found; found = search.Next(&entry)) {
            if (entry.name != "." && entry.name != "..")
                names.push_back(entry.name);
        }
        std::sort(names.begin(), names.end());
        std::string picture;
        for (const std::string& name : names) {
            const std::string path = InFolder(below + name);
            std::string text = below;
            for (char& c : text) {
                if (c == '\\')
                    c = '/';
            }
            text += name;
            if (IsLink(path)) {
                const auto reached = FinalPath(path);
                text += "->";
                text += !reached ? "?"
                        : reached->compare(0, final_.size(), final_) == 0
                            ? reached->substr(final_.size())
                            : *reached;
            } else if (GetFileAttrs(path) & kAttrDirectory) {
                text += "/";
                const std::string inside = Picture(below + name + "\\");
                if (!inside.empty())
                    text += " " + inside;
            } else {
                text += "=" + ReadBytes(path);
            }
            picture += (picture.empty() ? "" : " ") + text;
        }
        return picture;
    }

    std::string final_; // the folder's own final path, with a backslash
};

class LinkCallsContract : public LinksContract,
                          public ::testing::WithParamInterface<std::tuple<LinkCase, Links>> {};

TEST_P(LinkCallsContract, OneCallMeetsTheLinks) {
    // Each call does to the links what its platform does, and nothing else.
    const auto& [linkCase, links] = GetParam();
    if (!UseLinks(links))
        GTEST_SKIP() << "Wine's links are had under Wine and on the simulated machine only";
    if (links == Links::AsWindows && UnderWine() &&
        Describe(linkCase.windows) != Describe(linkCase.wine))
        GTEST_SKIP() << "Wine 8 differs from Windows (which " << Describe(linkCase.windows)
                     << "): it " << Describe(linkCase.wine);
    if (linkCase.dangling) {
        ASSERT_TRUE(MakeLink(linkCase.dangling, "missing", LinkKind::File));
    }
    const Outcome& expected = links == Links::AsWindows ? linkCase.windows : linkCase.wine;
    EXPECT_EQ(linkCase.call([this](const std::string& name) { return InFolder(name); }),
              expected.ok);
    EXPECT_EQ(Picture(), expected.picture);
}

INSTANTIATE_TEST_SUITE_P(, LinkCallsContract,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Links::AsWindows, Links::AsWine)),
                         [](const ::testing::TestParamInfo<LinkCallsContract::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Links::AsWindows ? "_AsWindows"
                                                                                 : "_AsWine");
                         });

class LinkModesContract : public LinksContract, public ::testing::WithParamInterface<Links> {
  protected:
    // Under Wine, the Windows form of a case that Wine does otherwise is skipped, naming it.
    bool SkipsWindowsUnderWine() const { return GetParam() == Links::AsWindows && UnderWine(); }
};

TEST_P(LinkModesContract, AttributesShowALinkItself) {
    // GetFileAttributesA and the search describe the link, not what it names: a folder link as
    // a folder and reparse point, a file link as a file and reparse point. Wine shows a file
    // link as its target and a dangling link not at all.
    if (!UseLinks(GetParam()))
        GTEST_SKIP() << "Wine's links are had under Wine and on the simulated machine only";
    if (SkipsWindowsUnderWine())
        GTEST_SKIP() << "Wine 8 shows a file link as plain 0x20 and a dangling link not at all";
    ASSERT_TRUE(MakeLink("dangling", "missing", LinkKind::File));
    const bool wine = GetParam() == Links::AsWine;
    const struct {
        const char* name;
        std::uint32_t windows;
        std::uint32_t wine;
    } kCases[] = {
        {"dlink", kAttrDirectory | kAttrReparsePoint, kAttrDirectory | kAttrReparsePoint},
        {"flink", kAttrArchive | kAttrReparsePoint, kAttrArchive},
        {"dangling", kAttrArchive | kAttrReparsePoint, kInvalidAttributes},
        {"target", kAttrDirectory, kAttrDirectory},
        {"dlink\\inside.txt", kAttrArchive, kAttrArchive},
    };
    for (const auto& c : kCases) {
        const std::uint32_t expected = wine ? c.wine : c.windows;
        EXPECT_EQ(GetFileAttrs(InFolder(c.name)), expected) << c.name;
        FoundEntry entry;
        FileSearch search = FileSearch::Start(InFolder(c.name), &entry);
        EXPECT_EQ(search.IsValid() ? entry.attributes : kInvalidAttributes, expected) << c.name;
    }
}

TEST_P(LinkModesContract, SetFileAttributesOfAFileLink) {
    // Windows sets the link's own attributes and leaves its target's alone; Wine sets the
    // target's.
    if (!UseLinks(GetParam()))
        GTEST_SKIP() << "Wine's links are had under Wine and on the simulated machine only";
    if (SkipsWindowsUnderWine())
        GTEST_SKIP() << "Wine 8 sets the attributes of the link's target: both then show 0x21";
    ASSERT_TRUE(SetFileAttrs(InFolder("flink"), kAttrReadOnly));
    if (GetParam() == Links::AsWine) {
        EXPECT_NE(GetFileAttrs(InFolder("flink")) & kAttrReadOnly, 0u);
        EXPECT_NE(GetFileAttrs(InFolder("file.txt")) & kAttrReadOnly, 0u);
    } else {
        EXPECT_EQ(GetFileAttrs(InFolder("flink")), kAttrReadOnly | kAttrReparsePoint);
        EXPECT_EQ(GetFileAttrs(InFolder("file.txt")), kAttrArchive);
    }
}

TEST_P(LinkModesContract, ALoopOfLinksLeadsNowhere) {
    // A link that names itself is never opened; the calls that do not follow it see it.
    if (!UseLinks(GetParam()))
        GTEST_SKIP() << "Wine's links are had under Wine and on the simulated machine only";
    ASSERT_TRUE(MakeLink("loop", "loop", LinkKind::File));
    EXPECT_FALSE(FinalPath(InFolder("loop")).has_value());
    EXPECT_FALSE(CopyFileTo(InFolder("loop"), InFolder("copy")));
    EXPECT_FALSE(PathExists(InFolder("loop\\x")));
    EXPECT_FALSE(PathExists(InFolder("copy")));
    if (SkipsWindowsUnderWine())
        GTEST_SKIP() << "Wine 8 does not see a loop at all: GetFileAttributesA fails with error "
                        "1921, the search leaves it out";
    const bool seen = GetParam() == Links::AsWindows;
    EXPECT_EQ(IsLink(InFolder("loop")), seen);
    EXPECT_EQ(GetFileAttrs(InFolder("loop")),
              seen ? kAttrArchive | kAttrReparsePoint : kInvalidAttributes);
}

TEST_P(LinkModesContract, LinksOnTheWayAreFollowedToTheirLimit) {
    // A chain of folder links is followed link after link, as far as a limit: Windows follows
    // at most 63 on one path, Wine 39 (chainN is 65 - N links from the target).
    if (!UseLinks(GetParam()))
        GTEST_SKIP() << "Wine's links are had under Wine and on the simulated machine only";
    std::vector<Link> chain;
    for (int i = 1; i <= 64; ++i)
        chain.push_back({"chain" + std::to_string(i),
                         i == 64 ? "target" : "chain" + std::to_string(i + 1), LinkKind::Folder});
    ASSERT_TRUE(MakeLinks(chain));
    EXPECT_EQ(ReadBytes(InFolder("chain26\\inside.txt")), "inside"); // 39 links
    EXPECT_EQ(FinalPath(InFolder("chain26\\inside.txt")).value_or("none"),
              final_ + "target\\inside.txt");
    if (SkipsWindowsUnderWine())
        GTEST_SKIP() << "Wine 8 follows at most 39 links on one path (Linux's 40, one of them the "
                        "prefix's own link to its drive): chain25 (40 links) reaches nothing";
    EXPECT_EQ(PathExists(InFolder("chain25\\inside.txt")), GetParam() == Links::AsWindows);
    EXPECT_EQ(PathExists(InFolder("chain2\\inside.txt")), GetParam() == Links::AsWindows);
    EXPECT_FALSE(PathExists(InFolder("chain1\\inside.txt"))); // 64 links
}

TEST_P(LinkModesContract, ALinkBecomesARealFileOnlyByAMoveOntoItsName) {
    // Replacing a link never touches what it names, whichever links a platform has; the
    // other ways of putting a file there write through the link.
    if (!UseLinks(GetParam()))
        GTEST_SKIP() << "Wine's links are had under Wine and on the simulated machine only";
    WriteBytes(InFolder("other.txt"), "other");
    ASSERT_TRUE(MakeLink("flink2", "other.txt", LinkKind::File));
    ASSERT_TRUE(CopyFileTo(InFolder("new.txt"), InFolder("flink2")));
    EXPECT_EQ(ReadBytes(InFolder("other.txt")), "new");
    EXPECT_TRUE(IsLink(InFolder("flink2")));
    WriteBytes(InFolder("replacement"), "replacement");
    ASSERT_TRUE(MoveFileReplacing(InFolder("replacement"), InFolder("flink2")));
    EXPECT_FALSE(IsLink(InFolder("flink2")));
    EXPECT_EQ(ReadBytes(InFolder("flink2")), "replacement");
    EXPECT_EQ(ReadBytes(InFolder("other.txt")), "new");
}

INSTANTIATE_TEST_SUITE_P(, LinkModesContract, ::testing::Values(Links::AsWindows, Links::AsWine),
                         [](const ::testing::TestParamInfo<Links>& info) {
                             return info.param == Links::AsWindows ? "AsWindows" : "AsWine";
                         });
