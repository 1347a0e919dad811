// File searches by name and by wildcard, as the setup relies on them.
#include <set>

#include "tests/platform/contract_env.h"
#include "platform/files.h"
#include "platform/find_files.h"

using namespace platform;

using FindFilesContract = ContractTest;

namespace {

// Every name a search returns, and how many of them are folders.
std::set<std::string> Names(const std::string& pattern, int* folders = nullptr) {
    std::set<std::string> names;
    FoundEntry entry;
    FileSearch search = FileSearch::Start(pattern, &entry);
    if (folders)
        *folders = 0;
    if (!search)
        return names;
    do {
        names.insert(entry.name);
        if (folders && (entry.attributes & kAttrDirectory))
            ++*folders;
    } while (search.Next(&entry));
    return names;
}

} // namespace

TEST_F(FindFilesContract, WildcardsListMatchesWithDotEntries) {
    WriteBytes(InFolder("a.txt"), "x");
    WriteBytes(InFolder("B.TXT"), "x");
    WriteBytes(InFolder("c.dat"), "x");
    WriteBytes(InFolder("readme"), "x");
    ASSERT_TRUE(CreateFolder(InFolder("Sub")));
    int folders = 0;
    EXPECT_EQ(Names(InFolder("*.*"), &folders),
              (std::set<std::string>{".", "..", "a.txt", "B.TXT", "c.dat", "readme", "Sub"}));
    EXPECT_EQ(folders, 3);
    EXPECT_EQ(Names(InFolder("*.txt")), (std::set<std::string>{"a.txt", "B.TXT"}));
    EXPECT_EQ(Names(InFolder("?.dat")), (std::set<std::string>{"c.dat"}));
    EXPECT_EQ(Names(Folder() + "/*.TXT"), (std::set<std::string>{"a.txt", "B.TXT"}));
}

TEST_F(FindFilesContract, ARunOfStarsMatchesAsOneStar) {
    // A log may hold any pattern: a long run of stars matches what one star matches, and a
    // pattern that matches nothing says so at once.
    WriteBytes(InFolder("c.dat"), "x");
    WriteBytes(InFolder("readme"), "x");
    const std::string stars(60, '*');
    EXPECT_EQ(Names(InFolder(stars + ".dat")), (std::set<std::string>{"c.dat"}));
    EXPECT_EQ(Names(InFolder("r" + stars + "e" + stars)), (std::set<std::string>{"readme"}));
    EXPECT_TRUE(Names(InFolder(stars + "q" + stars + "z")).empty());
}

TEST_F(FindFilesContract, AnExactNameFindsThatEntryAsStored) {
    WriteBytes(InFolder("Data.Bin"), "x");
    ASSERT_TRUE(CreateFolder(InFolder("Sub")));
    EXPECT_EQ(Names(InFolder("data.bin")), (std::set<std::string>{"Data.Bin"}));
    int folders = 0;
    EXPECT_EQ(Names(InFolder("sub"), &folders), (std::set<std::string>{"Sub"}));
    EXPECT_EQ(folders, 1);
}

TEST_F(FindFilesContract, NothingMatchingGivesNoSearch) {
    // Nothing found is an answer, not a failed search.
    WriteBytes(InFolder("a.txt"), "x");
    FoundEntry entry;
    for (const char* pattern : {"*.chm", "missing", "NoFolder\\*.*"}) {
        const FileSearch search = FileSearch::Start(InFolder(pattern), &entry);
        EXPECT_FALSE(search.IsValid()) << pattern;
        EXPECT_FALSE(search.Failed()) << pattern;
    }
    // A folder's path with a separator but no name after it is no pattern.
    EXPECT_FALSE(FileSearch::Start(Folder() + "\\", &entry).IsValid());
}

TEST_F(FindFilesContract, TheEndOfAListingIsNoFailure) {
    WriteBytes(InFolder("a.txt"), "x");
    WriteBytes(InFolder("b.txt"), "x");
    FoundEntry entry;
    FileSearch search = FileSearch::Start(InFolder("*.txt"), &entry);
    ASSERT_TRUE(search.IsValid());
    int found = 1;
    while (search.Next(&entry))
        ++found;
    EXPECT_EQ(found, 2);
    EXPECT_FALSE(search.Failed());
}

TEST_F(FindFilesContract, APatternMayReachIntoASubfolder) {
    ASSERT_TRUE(CreateFolder(InFolder("Help")));
    WriteBytes(InFolder("Help\\one.chm"), "x");
    WriteBytes(InFolder("Help\\two.chm"), "x");
    WriteBytes(InFolder("Help\\other.txt"), "x");
    EXPECT_EQ(Names(InFolder("Help\\*.chm")), (std::set<std::string>{"one.chm", "two.chm"}));
}

TEST_F(FindFilesContract, ADrivesRootHasNoDotEntries) {
    std::set<std::string> names = Names("C:\\*");
    EXPECT_EQ(names.count("."), 0u);
    EXPECT_EQ(names.count(".."), 0u);
}

TEST_F(FindFilesContract, APatternMatchesANameOrItsAlias) {
    // "*.htm" finds "Page.html" through its 8.3 alias, which the entry carries; a name that is
    // a valid 8.3 name itself has none.
    WriteBytes(InFolder("Page.html"), "x");
    WriteBytes(InFolder("short.txt"), "x");
    EXPECT_EQ(Names(InFolder("*.htm")), (std::set<std::string>{"Page.html"}));
    FoundEntry entry;
    ASSERT_TRUE(FileSearch::Start(InFolder("Page.html"), &entry).IsValid());
    EXPECT_FALSE(entry.shortName.empty());
    EXPECT_EQ(Names(InFolder(entry.shortName)), (std::set<std::string>{"Page.html"}));
    ASSERT_TRUE(FileSearch::Start(InFolder("short.txt"), &entry).IsValid());
    EXPECT_EQ(entry.shortName, "");
}
