/*
 * Turns a host folder into a package on the simulated machine. ReadPackageFolder walks the folder
 * tree and judges each relative name by the Windows rules of the chosen ANSI code page, through
 * RefusedNameReason and Folded. It sorts the entries by name, keeps the first of any names the
 * machine takes for one, and records each other name with its reason. PlacePackage then creates
 * the kept folders and files under a Windows path. Only names that IsReadBySetup accepts get their
 * whole bytes; each other file gets a short text of its length and FNV-1a hash from ContentDigest,
 * which StandInFor reproduces from bytes in memory.
 */
#include "pvpack/package_folder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "common/ansi_text.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "platform/sim/machine.h"
#include "records/log_format.h"
#include "simrun/package.h"

namespace fs = std::filesystem;

namespace pvpack {
namespace {

// Reads the file in binary mode; *ok tells whether it opened, and a file that did not open gives
// "".
std::string ReadWhole(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 64-bit FNV-1a digest and the length of bytes given in pieces.
class ContentDigest {
  public:
    void Add(const char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= static_cast<unsigned char>(bytes[i]);
            hash_ *= 0x100000001B3ull;
        }
        size_ += size;
    }
    // The text holds the length in decimal and the hash as 16 hexadecimal digits, at most about 68
    // characters, so 80 leaves room. The hash runs byte by byte, so equal bytes give equal text
    // however they were split into pieces.
    std::string StandIn() const {
        char text[80];
        std::snprintf(text, sizeof text, "pvpack stand-in: %llu bytes, FNV-1a %016llx",
                      static_cast<unsigned long long>(size_),
                      static_cast<unsigned long long>(hash_));
        return text;
    }

  private:
    // The FNV-1a 64-bit offset basis; with the prime above, each byte is XORed in first, then the
    // hash is multiplied.
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
    std::uint64_t size_ = 0;
};

// Feeds the file through the digest in 1 MiB pieces, so memory holds one piece whatever the file's
// size. A file that cannot be opened reads as zero bytes. The result equals StandInFor of the same
// bytes.
std::string StandInOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    ContentDigest digest;
    std::vector<char> piece(1 << 20);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        // gcount also counts the bytes of the last, short read, before the stream fails and ends
        // the loop.
        digest.Add(piece.data(), static_cast<std::size_t>(in.gcount()));
    }
    return digest.StandIn();
}

// Only code page 932 has two-byte characters here, and bytes 0x81 to 0x9F and 0xE0 to 0xFC begin
// them; in 1252 every byte is a character.
bool IsLeadByte(unsigned char c, unsigned codePage) {
    return codePage == 932 && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
}

// Where each character of the name begins, in the code page.
std::vector<std::size_t> CharacterStarts(const std::string& name, unsigned codePage) {
    // A lead byte in the last position has no second byte and counts as one character. For
    // example, in 932 the bytes 41 82 A0 42 give the starts 0, 1 and 3.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < name.size();
         i +=
         IsLeadByte(static_cast<unsigned char>(name[i]), codePage) && i + 1 < name.size() ? 2 : 1)
        starts.push_back(i);
    return starts;
}

// The name with its one-byte letters A to Z in lower case, as Windows compares names.
std::string Folded(const std::string& name, unsigned codePage) {
    std::string folded = name;
    const std::vector<std::size_t> starts = CharacterStarts(name, codePage);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : name.size();
        char& c = folded[starts[k]];
        // Only one-byte characters fold: a trail byte in 0x41 to 0x5A inside a two-byte character
        // stays as it is.
        if (end == starts[k] + 1 && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return folded;
}

// Whether a link to a folder leads to a folder on its own way (itself, or one that holds it):
// followed, it would repeat without end.
bool LeadsAbove(const fs::path& link) {
    // Both the link's target and the folder holding the link are resolved fully; if either fails
    // to resolve, no loop is reported.
    std::error_code code;
    const fs::path target = fs::canonical(link, code);
    if (code)
        return false;
    const fs::path holder = fs::canonical(link.parent_path(), code);
    if (code)
        return false;
    // True when the target's components all match the holder's leading ones. For example, link
    // /p/a/l pointing to /p gives target /p and holder /p/a; the target runs out first, so it lies
    // above.
    auto t = target.begin();
    for (auto h = holder.begin(); t != target.end() && h != holder.end(); ++t, ++h) {
        if (*t != *h)
            return false;
    }
    return t == target.end();
}

} // namespace

// 259 characters, less "C:\Package\".
constexpr std::size_t kLongestPackagePath = 259 - 11;

// Checks each character in the code page, then the last character, then the device names, and
// returns the first reason found.
std::string RefusedNameReason(const std::string& name, unsigned codePage) {
    const std::vector<std::size_t> starts = CharacterStarts(name, codePage);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(name[starts[k]]);
        // A two-byte character is skipped, so a 932 trail byte equal to '\\' or '|' is not taken
        // for that character.
        if (k + 1 < starts.size() ? starts[k + 1] > starts[k] + 1 : name.size() > starts[k] + 1)
            continue; // a two-byte character
        if (c < 32)
            return "a control character in the name";
        if (std::string("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string::npos)
            return std::string("the character '") + static_cast<char>(c) + "' in the name";
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' '))
        return "a name that ends in a dot or a blank";
    // Device names, with or without an extension.
    std::string stem = Folded(name.substr(0, name.find('.')), codePage);
    // "COM1 .txt" gives the stem "com1 " and then "com1", which is refused like "CON.txt" or
    // "nul".
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    static const char* const kDevices[] = {
        "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
        "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
    for (const char* device : kDevices) {
        if (stem == device)
            return "a name Windows keeps for a device";
    }
    return "";
}

// Entries are gathered first and judged only after sorting, because which duplicate is kept and
// which folders' contents are skipped depend on name order.
bool ReadPackageFolder(const std::string& hostFolder, PackageFolder* folder, std::string* error,
                       unsigned codePage) {
    std::error_code code;
    if (!fs::is_directory(hostFolder, code)) {
        *error = code ? code.message() : "not a folder";
        return false;
    }
    folder->hostFolder = hostFolder;
    struct Entry {
        std::string name; // relative, with backslashes
        std::string reason;
        fs::path path;
        bool isFolder = false;
    };
    std::vector<Entry> entries;
    fs::recursive_directory_iterator it(hostFolder, fs::directory_options::follow_directory_symlink,
                                        code);
    // The same error_code serves the iterator and the status calls in the body; any error ends the
    // walk and is reported after the loop.
    for (const fs::recursive_directory_iterator end; !code && it != end; it.increment(code)) {
        Entry entry;
        // A path takes the reason of its first refused component, so "a:b\x" carries the reason
        // for "a:b".
        for (const auto& part : it->path().lexically_relative(hostFolder)) {
            if (entry.reason.empty())
                entry.reason = RefusedNameReason(part.string(), codePage);
            entry.name += (entry.name.empty() ? "" : "\\") + part.string();
        }
        // The ANSI calls take paths of at most 259 characters, and plan's machine holds the
        // package at C:\Package: a longer path could be neither read by the setup nor placed.
        if (entry.reason.empty() && entry.name.size() > kLongestPackagePath)
            entry.reason = "a path longer than Windows reaches in a package folder (at most " +
                           std::to_string(kLongestPackagePath) + " characters below it)";
        entry.path = it->path();
        // is_directory follows links, so a link to a folder counts as a folder, and
        // follow_directory_symlink walks into it.
        entry.isFolder = it->is_directory(code);
        if (entry.isFolder && it->is_symlink(code) && LeadsAbove(it->path())) {
            *error = it->path().string() + ": a link to a folder that holds it: the package "
                                           "would have no end";
            return false;
        }
        // Anything that is neither a folder nor a regular file, such as a device, a socket or a
        // broken link, is left out with no reason recorded.
        if (entry.isFolder || it->is_regular_file(code))
            entries.push_back(entry);
    }
    if (code) {
        *error = code.message();
        return false;
    }
    // In name order, so that of two names Windows takes for one the same is always kept.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // Two names are one where Windows of the code page takes them for one: as the simulated
    // machine compares them.
    sim::Machine names;
    names.codePage = codePage;
    std::map<std::string, std::string> kept; // folded name -> name
    std::vector<std::string> refusedFolders;
    // A folder's name is a prefix of its contents' names, so it sorts before them. A refused
    // folder is therefore listed before anything below it, and those entries are then dropped with
    // no reason of their own.
    for (const Entry& entry : entries) {
        const bool below = std::any_of(
            refusedFolders.begin(), refusedFolders.end(), [&](const std::string& refused) {
                return entry.name.compare(0, refused.size() + 1, refused + "\\") == 0;
            });
        if (below)
            continue;
        // The first name of a case-insensitive group in byte order is kept: of "README" and
        // "readme", 'R' (0x52) sorts before 'r', so "README" stays and "readme" is refused.
        if (!entry.reason.empty() || !kept.emplace(names.Lower(entry.name), entry.name).second) {
            folder->refusedNames.push_back(entry.name);
            folder->refusalReasons.push_back(
                entry.reason.empty()
                    ? "another name in the folder differs from it in letter case only"
                    : entry.reason);
            if (entry.isFolder)
                refusedFolders.push_back(entry.name);
            continue;
        }
        if (entry.isFolder) {
            folder->folders.push_back(entry.name);
        } else {
            // Only checks that the file opens now; its bytes are read when the package is placed.
            if (!std::ifstream(entry.path, std::ios::binary)) {
                *error = entry.path.string() + ": cannot be read";
                return false;
            }
            folder->files.push_back({entry.name, entry.path.string()});
        }
    }
    return true;
}

// Compares the whole relative name, so a file of one of these names inside a subfolder does not
// match.
bool IsReadBySetup(const std::string& name) {
    for (const char* read :
         {contract::kInstallLogName, contract::kEarlierLogName, contract::kProductExecutableName,
          contract::kAgreementFileName, contract::kHomePageFileName}) {
        if (common::EqualsIgnoringCase(name, read))
            return true;
    }
    return false;
}

// Gives the same text a placed file of these bytes receives, so what the machine holds can be
// compared against expected bytes.
std::string StandInFor(const std::string& bytes) {
    ContentDigest digest;
    digest.Add(bytes.data(), bytes.size());
    return digest.StandIn();
}

// Folders go first, through simrun::PlacePackage with an empty file list; the files follow one by
// one.
void PlacePackage(const PackageFolder& folder, const std::string& at) {
    // One file at a time: the machine holds the package, never a second copy of it.
    simrun::PlacePackage(sim::Machine::Active(), at, simrun::Package{{}, folder.folders});
    for (const PackageFile& file : folder.files) {
        bool ok = false;
        // Each file's bytes are in memory only while that file is added: files the setup reads go
        // in whole, all others as the digest text.
        sim::Machine::Active().AddFile(at + "\\" + file.name, IsReadBySetup(file.name)
                                                                  ? ReadWhole(file.hostPath, &ok)
                                                                  : StandInOfFile(file.hostPath));
    }
}

} // namespace pvpack
