// The "rename" section of WININIT.INI, which Windows 95, 98 and Me carry out at their next
// start: over an arbitrary existing file, deletions and renames scheduled at restart never
// make the section larger than its 16384-byte block, never lose or reorder an entry that was
// there, and add their own entry whenever it fits.
//
// Input: a byte counting the long entries that open the section (up to 65 of 250 bytes, so
// that a short input reaches the block's limit), the rest of the file, a form feed, then up
// to four requests, one a line: "R existing>new" schedules a rename, "~d" the deletion of a
// path whose entry overshoots the room left by d - 5 bytes, any other line the deletion of
// the path it holds. A first request "#k" (or "#kp") instead fails the k-th call of the
// machine that can fail (or every one from the k-th on) for the requests that follow, and an
// "h" in it makes the failed writes leave the first half of their bytes, as a full disk does:
// the section still never loses an entry, whatever fails. A rewrite cut between its two
// renames may leave the file whole under the name it is kept by, where the next request
// finds it first: the entries are judged there then.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/profile.h"
#include "platform/sim/machine.h"
#include "records/deferred_operations.h"

namespace {

constexpr char kWinInit[] = "C:\\Windows\\WININIT.INI";
constexpr char kKept[] = "C:\\Windows\\WININIT.PVO";

// Where the entries are: WININIT.INI, or while it is missing the copy kept during its rewrite.
const char* EntriesFile(const sim::Machine& machine) {
    return !machine.IsFile(kWinInit) && machine.IsFile(kKept) ? kKept : kWinInit;
}

// The whole section as the profile functions read it, through a buffer that never cuts it
// (a block is never longer than the file's text and its two zero bytes).
std::vector<std::string> Entries(const std::string& file, std::size_t* blockSize) {
    sim::Machine& machine = sim::Machine::Active();
    sim::Machine::InnerCalls inner(machine); // the check's own reads never fail
    std::vector<char> buffer(file.size() + 16);
    const std::uint32_t used = platform::ReadIniSection(
        "rename", buffer.data(), static_cast<std::uint32_t>(buffer.size()), EntriesFile(machine));
    *blockSize = used + 1;
    std::vector<std::string> entries;
    for (std::size_t pos = 0; pos < used; pos += std::strlen(buffer.data() + pos) + 1)
        entries.push_back(buffer.data() + pos);
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string text = fuzz::Text(data + 1, size - 1);
    const std::size_t split = text.find('\f');
    std::string opening = "[rename]\r\n";
    for (int i = 0; i < data[0] % 66; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%05d", i);
        opening += "NUL=C:\\WINDOWS\\TEMP\\" + std::string(221, 'x') + number + ".TMP\r\n";
    }
    sim::Machine machine;
    machine.system.family = sim::WindowsFamily::Win9x;
    machine.AddFile(kWinInit, opening + text.substr(0, split));
    if (split == std::string::npos)
        return 0;

    std::vector<std::string> requests = fuzz::Split(text.substr(split + 1), '\n');
    bool faulted = false;
    if (!requests.empty() && requests[0].size() > 1 && requests[0][0] == '#') {
        const unsigned long k = std::strtoul(requests[0].c_str() + 1, nullptr, 10);
        const bool halfWritten = requests[0].find('h') != std::string::npos;
        machine.SetCountdown(k, requests[0].find('p') != std::string::npos,
                             halfWritten ? sim::FailureMode::HalfWritten : sim::FailureMode::Clean);
        faulted = k != 0;
        requests.erase(requests.begin());
    }
    if (requests.size() > 4)
        requests.resize(4);
    for (const std::string& request : requests) {
        const std::string file = machine.FileText(EntriesFile(machine));
        std::size_t blockBefore = 0;
        const std::vector<std::string> before = Entries(file, &blockBefore);

        bool scheduled = false;
        std::string expected;
        if (request.compare(0, 2, "R ") == 0) {
            const std::size_t arrow = request.find('>');
            const std::string existing =
                request.substr(2, arrow == std::string::npos ? arrow : arrow - 2);
            const std::string newPath = arrow == std::string::npos ? "" : request.substr(arrow + 1);
            records::RenameFileAtRestart(existing, newPath);
            expected = newPath + "=" + existing;
        } else {
            std::string path = request;
            // "~d": a deletion whose entry overshoots the room left in the block by d - 5
            // bytes (-5 to 4), so that runs meet the limit exactly.
            if (request.size() == 2 && request[0] == '~' && request[1] >= '0' &&
                request[1] <= '9') {
                const long overshoot = request[1] - '0' - 5;
                const long length = static_cast<long>(records::kRenameSectionSize) + overshoot - 2 -
                                    static_cast<long>(blockBefore - 1) - 4;
                if (length < 4)
                    continue;
                path = "C:\\" + std::string(static_cast<std::size_t>(length) - 3, 'p');
            }
            scheduled = records::DeleteFileAtRestart(path);
            expected = "NUL=" + path;
        }

        std::size_t blockAfter = 0;
        const std::string now = machine.FileText(EntriesFile(machine));
        const std::vector<std::string> after = Entries(now, &blockAfter);
        const bool changed = now != file;
        fuzz::Require(!changed || blockAfter <= records::kRenameSectionSize,
                      "the section written past its 16384 bytes");
        fuzz::Require(after.size() >= before.size() &&
                          std::equal(before.begin(), before.end(), after.begin()),
                      "an existing entry lost or moved");
        fuzz::Require(request.compare(0, 2, "R ") == 0 || scheduled == changed,
                      "a deletion reported as scheduled exactly when the section was written");
        if (faulted)
            continue; // under a fault an entry may be refused; nothing may be lost

        // An entry that does not fit beside the section's own is refused; one that fits is
        // added, and reads back as written when its text is a plain line of the file (no line
        // break, zero byte or blanks that the profile functions would trim).
        const bool fits = blockBefore + expected.size() + 1 <= records::kRenameSectionSize;
        fuzz::Require(fits || !changed, "an entry that does not fit refused");
        const bool plain =
            expected.find_first_of(std::string("\r\n\x1a\0", 4)) == std::string::npos &&
            expected.find_first_of(" \t") == std::string::npos && expected[0] != '[' &&
            expected[0] != '=';
        if (fits && plain) {
            fuzz::Require(after.size() == before.size() + 1, "an entry that fits is added");
            fuzz::Require(after.back() == expected, "the new entry as written");
        }
    }
    return 0;
}
