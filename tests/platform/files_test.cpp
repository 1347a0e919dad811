// Files and folders, and the C runtime's stream files, as the setup relies on them.
#include <cstring>

#include "platform/codepage.h"
#include "platform/current_folder.h"
#include "platform/files.h"
#include "tests/platform/contract_env.h"

using namespace platform;

using FilesContract = ContractTest;

TEST_F(FilesContract, ExistenceIgnoresCaseAndTakesEitherSeparator) {
    // A file and a folder exist by any spelling of their names; nothing else does.
    WriteBytes(InFolder("Data.TXT"), "x");
    ASSERT_TRUE(CreateFolder(InFolder("Sub")));
    EXPECT_TRUE(PathExists(InFolder("data.txt")));
    EXPECT_TRUE(PathExists(InFolder("SUB")));
    EXPECT_TRUE(PathExists(Folder() + "/sub"));
    // A doubled separator before the name and a trailing separator still find the folder.
    EXPECT_TRUE(PathExists(Folder() + "\\\\Sub\\"));
    EXPECT_FALSE(PathExists(InFolder("missing")));
    EXPECT_FALSE(PathExists(InFolder("missing\\data.txt")));
}

TEST_F(FilesContract, CreateFolderMakesOneLevel) {
    // Only a folder whose parent exists can be made, and only once.
    EXPECT_TRUE(CreateFolder(InFolder("A")));
    EXPECT_FALSE(CreateFolder(InFolder("A")));
    // "B" does not exist, so "B\\C" fails: only one level is made per call. Once "A" exists,
    // "A\\C" succeeds.
    EXPECT_FALSE(CreateFolder(InFolder("B\\C")));
    EXPECT_TRUE(CreateFolder(InFolder("A\\C")));
    // A drive root always exists already, so making it fails like any folder made twice.
    EXPECT_FALSE(CreateFolder("C:\\"));
}

TEST_F(FilesContract, AFullPathNameTellsWhereItsNameBegins) {
    // Made full from the current folder, with "." and ".." resolved; a path that ends with a
    // separator has no name.
    ASSERT_TRUE(SetCurrentFolder(Folder()));
    // nameAt is the index in the full path where the last name starts. For a folder path of length
    // n, "…\\r.json" gives n + 1, just past the backslash. A path ending with a separator gives
    // its own length, meaning no name.
    const struct {
        std::string path;
        std::string full;
        std::size_t nameAt;
    } kCases[] = {
        {"r.json", InFolder("r.json"), Folder().size() + 1},
        {InFolder("Sub\\..\\.\\r.json"), InFolder("r.json"), Folder().size() + 1},
        {InFolder("Sub\\"), InFolder("Sub\\"), InFolder("Sub\\").size()},
    };
    for (const auto& c : kCases) {
        std::size_t nameAt = 0;
        const std::optional<std::string> full = FullPathName(c.path, &nameAt);
        ASSERT_TRUE(full.has_value()) << c.path;
        // Both sides are lowered because the full path may spell the folder with other case.
        EXPECT_EQ(LowerCase(*full), LowerCase(c.full)) << c.path;
        EXPECT_EQ(nameAt, c.nameAt) << c.path;
    }
    std::size_t nameAt = 0;
    // With a 300-character name appended, the call gives no full path at all.
    EXPECT_FALSE(FullPathName(InFolder(std::string(300, 'a')), &nameAt).has_value());
}

TEST_F(FilesContract, TheFreeSpaceOfAFoldersDriveIsToldWhileTheFolderIsThere) {
    std::uint64_t bytes = 0;
    // The folder is given with a trailing backslash. A folder that does not exist gives no answer,
    // and the call fails.
    EXPECT_TRUE(FreeSpaceFor(Folder() + "\\", &bytes));
    EXPECT_GT(bytes, 0u);
    EXPECT_FALSE(FreeSpaceFor(InFolder("missing") + "\\", &bytes));
}

// Removal ignores case ("EMPTY"), fails a second time, refuses a folder that still holds a file,
// and refuses a file.
TEST_F(FilesContract, RemoveFolderTakesOnlyEmptyFolders) {
    ASSERT_TRUE(CreateFolder(InFolder("Full")));
    WriteBytes(InFolder("Full\\f"), "x");
    ASSERT_TRUE(CreateFolder(InFolder("Empty")));
    EXPECT_FALSE(RemoveFolder(InFolder("Full")));
    EXPECT_TRUE(RemoveFolder(InFolder("EMPTY")));
    EXPECT_FALSE(PathExists(InFolder("Empty")));
    EXPECT_FALSE(RemoveFolder(InFolder("Empty")));
    EXPECT_FALSE(RemoveFolder(InFolder("Full\\f")));
}

TEST_F(FilesContract, RemoveFolderRefusesAReadOnlyFolder) {
    // An empty folder goes only once its read-only mark is cleared.
    if (!OnSimulatedMachine())
        GTEST_SKIP() << "Wine removes a read-only folder (Windows refuses with access denied)";
    ASSERT_TRUE(CreateFolder(InFolder("Locked")));
    ASSERT_TRUE(SetFileAttrs(InFolder("Locked"), kAttrReadOnly));
    EXPECT_FALSE(RemoveFolder(InFolder("Locked")));
    EXPECT_TRUE(PathExists(InFolder("Locked")));
    ASSERT_TRUE(SetFileAttrs(InFolder("Locked"), kAttrNormal));
    EXPECT_TRUE(RemoveFolder(InFolder("Locked")));
}

TEST_F(FilesContract, AUserWithoutAdministratorRightsCannotChangeProgramFiles) {
    if (!ActAsUserWithoutAdministratorRights())
        GTEST_SKIP() << "Wine runs every program with administrator rights and keeps no access "
                        "rights on files (Windows refuses such a user)";
    EXPECT_FALSE(CreateFolder("C:\\Program Files\\Pictorva contract"));
    EXPECT_FALSE(StreamFile::Open("C:\\Program Files\\contract.txt", "w").IsOpen());
    // The same user can still make a folder in the test folder, so the two refusals above come
    // from rights over Program Files.
    EXPECT_TRUE(CreateFolder(InFolder("Mine")));
}

// The checks mask the bits they test, since other attribute bits may be set too. A missing path
// yields kInvalidAttributes rather than 0.
TEST_F(FilesContract, AttributesReadAndWrite) {
    WriteBytes(InFolder("f"), "x");
    EXPECT_EQ(GetFileAttrs(InFolder("missing")), kInvalidAttributes);
    EXPECT_NE(GetFileAttrs(Folder()) & kAttrDirectory, 0u);
    EXPECT_EQ(GetFileAttrs(InFolder("f")) & kAttrDirectory, 0u);

    ASSERT_TRUE(SetFileAttrs(InFolder("f"), kAttrReadOnly | kAttrHidden));
    EXPECT_EQ(GetFileAttrs(InFolder("f")) & (kAttrReadOnly | kAttrHidden),
              kAttrReadOnly | kAttrHidden);
    ASSERT_TRUE(SetFileAttrs(InFolder("f"), kAttrNormal));
    EXPECT_EQ(GetFileAttrs(InFolder("f")) & (kAttrReadOnly | kAttrHidden), 0u);
    EXPECT_FALSE(SetFileAttrs(InFolder("missing"), kAttrNormal));
}

TEST_F(FilesContract, ReadOnlyFileCannotBeOpenedForWriting) {
    if (!OnSimulatedMachine())
        GTEST_SKIP() << "Wine run by root opens read-only files for writing (Windows refuses)";
    WriteBytes(InFolder("f"), "x");
    ASSERT_TRUE(SetFileAttrs(InFolder("f"), kAttrReadOnly));
    // Append mode needs write access, which the read-only mark denies; reading is still allowed.
    EXPECT_FALSE(StreamFile::Open(InFolder("f"), "a").IsOpen());
    EXPECT_TRUE(StreamFile::Open(InFolder("f"), "r").IsOpen());
}

TEST_F(FilesContract, OpenForReadingNeedsAnExistingFile) {
    EXPECT_FALSE(StreamFile::Open(InFolder("missing"), "r").IsOpen());
    EXPECT_FALSE(StreamFile::Open(InFolder("no\\such.txt"), "a").IsOpen());
    // A folder cannot be opened as a stream.
    EXPECT_FALSE(StreamFile::Open(Folder(), "r").IsOpen());
    // A failed "r" open does not create the file.
    EXPECT_FALSE(PathExists(InFolder("missing")));
}

// Reads every line of a text-mode file through a buffer of the given size.
static std::vector<std::string> ReadLines(const std::string& path, int size) {
    // GetLine returns false at the end of the file. Each piece is copied as a C string, so
    // anything after a zero byte in a line is dropped here. A missing file yields no lines.
    std::vector<std::string> lines;
    auto file = StreamFile::Open(path, "r");
    std::vector<char> buffer(static_cast<std::size_t>(size));
    while (file.GetLine(buffer.data(), size))
        lines.emplace_back(buffer.data());
    return lines;
}

TEST_F(FilesContract, TextModeReadingTurnsCrLfIntoLf) {
    // CR LF and bare LF end lines alike; a lone CR stays; the last line may lack an end.
    WriteBytes(InFolder("t"), "one\r\ntwo\nthree\rfour\r\nlast");
    // "three\rfour" stays one line because a lone CR ends nothing. "last" has no ending and
    // arrives without "\n".
    EXPECT_EQ(ReadLines(InFolder("t"), 512),
              (std::vector<std::string>{"one\n", "two\n", "three\rfour\n", "last"}));
}

TEST_F(FilesContract, LongLinesArriveInPiecesOfTheBufferSize) {
    // A 600-byte line through a 512-byte buffer: 511 bytes, then the rest with its end.
    WriteBytes(InFolder("t"), std::string(600, 'x') + "\r\nnext\r\n");
    auto lines = ReadLines(InFolder("t"), 512);
    ASSERT_EQ(lines.size(), 3u);
    // A buffer of 512 holds 511 characters plus the terminating zero, so the first piece carries
    // no line end.
    EXPECT_EQ(lines[0], std::string(511, 'x'));
    // The remaining 600 - 511 = 89 bytes arrive with CR LF turned into "\n".
    EXPECT_EQ(lines[1], std::string(89, 'x') + "\n");
    EXPECT_EQ(lines[2], "next\n");
}

TEST_F(FilesContract, ZeroByteInsideALineIsReadOnThrough) {
    // The line is read to its end; as a C string it stops at the zero byte.
    WriteBytes(InFolder("t"), std::string("ab\0cd\r\nef\r\n", 11));
    auto file = StreamFile::Open(InFolder("t"), "r");
    char buffer[512];
    ASSERT_TRUE(file.GetLine(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "ab");
    // Seven bytes are compared, including the zero after "\n". This shows the whole line
    // "ab\0cd\n" was stored even though the string reads as "ab".
    EXPECT_EQ(std::memcmp(buffer, "ab\0cd\n", 7), 0);
    ASSERT_TRUE(file.GetLine(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "ef\n");
}

TEST_F(FilesContract, ControlZEndsATextModeFile) {
    // The C runtime of Windows stops reading a text-mode file at its first CTRL+Z byte.
    WriteBytes(InFolder("t"), "one\r\n\x1atwo\r\n");
    EXPECT_EQ(ReadLines(InFolder("t"), 512), (std::vector<std::string>{"one\n"}));
    // The file's bytes are unchanged; only text-mode reading stops at the CTRL+Z byte.
    EXPECT_EQ(ReadBytes(InFolder("t")), "one\r\n\x1atwo\r\n");
}

TEST_F(FilesContract, AppendingCreatesTheFileAndWritesCrLf) {
    for (const char* line : {"first", "second"}) {
        // Each pass opens the file in append mode and closes it at the end of the iteration. The
        // first pass creates the file, and the second adds after it.
        auto file = StreamFile::Open(InFolder("log"), "a");
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(file.PutText(std::string(line) + "\n"));
    }
    // Text mode wrote each "\n" as CR LF.
    EXPECT_EQ(ReadBytes(InFolder("log")), "first\r\nsecond\r\n");
}

TEST_F(FilesContract, RewindReadsFromTheStartAgain) {
    WriteBytes(InFolder("t"), "a\nb\n");
    auto file = StreamFile::Open(InFolder("t"), "r");
    char buffer[16];
    // Reading every line first brings the stream to its end, so the line read after Rewind proves
    // the start was reached again.
    while (file.GetLine(buffer, sizeof buffer)) {
    }
    file.Rewind();
    ASSERT_TRUE(file.GetLine(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "a\n");
}

TEST_F(FilesContract, BinaryModeKeepsEveryByteAndMeasuresTheFile) {
    const std::string bytes("a\r\nb\0\x1a\xff", 7);
    WriteBytes(InFolder("b"), bytes);
    auto file = StreamFile::Open(InFolder("b"), "rb");
    // Origins 2 and 0 are the C runtime's SEEK_END and SEEK_SET. From the end, Tell gives the
    // file's length of 7.
    ASSERT_TRUE(file.Seek(0, 2));
    EXPECT_EQ(file.Tell(), 7);
    ASSERT_TRUE(file.Seek(0, 0));
    char buffer[16] = {};
    // Reading asks for 16 bytes and gets the 7 there. CR, the zero, CTRL+Z and 0xFF all come
    // through untouched in binary mode.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 7u);
    EXPECT_EQ(std::string(buffer, 7), bytes);
}
