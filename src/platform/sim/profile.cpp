// Profile sections on the simulated machine: the .ini file is an ordinary file of the
// machine, so a test can read it, and the next start of 95/98/Me can carry it out.
#include "platform/profile.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace platform {
namespace {

std::string ProfilePath(const sim::Machine& machine, const char* file) {
    const std::string name = file ? file : "";
    if (name.find_first_of("\\/:") == std::string::npos)
        return machine.system.windowsFolder + "\\" + name;
    return name;
}

// The file's lines as the profile functions take them: C strings, so a zero byte ends its
// line (and no entry of a section's block is ever empty). Views into text.
std::vector<std::string_view> SplitLines(const std::string& text) {
    std::vector<std::string_view> lines;
    const std::string_view all(text);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        line = line.substr(0, line.find('\0'));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string_view();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The section header's name when line is one ("[name]"), else nullopt.
std::optional<std::string_view> SectionName(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[')
        return std::nullopt;
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(trimmed.substr(1, close - 1));
}

bool IsSection(const sim::Machine& machine, std::string_view name, const char* section) {
    return machine.Lower(std::string(name)) == machine.Lower(section);
}

} // namespace

std::uint32_t ReadIniSection(const char* section, char* buffer, std::uint32_t size,
                             const char* file, bool* failed) {
    auto& machine = sim::Machine::Active();
    const std::string path = ProfilePath(machine, file);
    const bool fails = machine.CallFails("ReadIniSection", path);
    const sim::FsNode* node = machine.Find(path);
    // Like Windows, the call reads a file it cannot open as empty; the platform tells it.
    if (failed != nullptr)
        *failed =
            fails || (node != nullptr && (node->folder || node->hold == sim::Hold::Exclusive));
    if (size == 0)
        return 0;
    buffer[0] = '\0';
    if (size < 2)
        return 0;
    if (fails || node == nullptr || node->folder || node->hold == sim::Hold::Exclusive)
        return 0;
    std::string block;
    bool inSection = false;
    for (const std::string_view line : SplitLines(*node->data)) {
        if (auto name = SectionName(line)) {
            inSection = IsSection(machine, *name, section);
            continue;
        }
        const std::string_view trimmed = Trim(line);
        if (!inSection || trimmed.empty())
            continue;
        const std::size_t equals = trimmed.find('=');
        if (equals == std::string_view::npos) {
            block += trimmed;
        } else {
            block += Trim(trimmed.substr(0, equals));
            block += '=';
            block += Trim(trimmed.substr(equals + 1));
        }
        block += '\0';
    }
    if (block.size() + 1 > size) {
        std::memcpy(buffer, block.data(), size - 2);
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
        return size - 2;
    }
    std::memcpy(buffer, block.data(), block.size());
    buffer[block.size()] = '\0';
    return static_cast<std::uint32_t>(block.size());
}

namespace {

// WritePrivateProfileSectionA rewrites the whole file; one that runs out of disk part way
// leaves the file cut after the first part of its new text, whatever it held before.
bool WriteSection(sim::Machine& machine, const std::string& path, const char* section,
                  const char* block) {
    const bool fails = machine.CallFails("WriteIniSection", path);
    if ((fails && !machine.FailingHalfWritten()) || section == nullptr || block == nullptr)
        return false;
    std::vector<std::string> entries;
    for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1)
        entries.push_back(entry);

    std::string text;
    if (const sim::FsNode* node = machine.Find(path)) {
        if (node->folder)
            return false;
        text = *node->data;
    }
    std::string rebuilt;
    bool inSection = false;
    bool written = false;
    auto writeSection = [&]() {
        rebuilt += "[" + std::string(section) + "]\r\n";
        for (const auto& entry : entries) {
            rebuilt += entry;
            rebuilt += "\r\n";
        }
        written = true;
    };
    for (const std::string_view line : SplitLines(text)) {
        if (auto name = SectionName(line)) {
            inSection = IsSection(machine, *name, section);
            if (inSection) {
                if (!written)
                    writeSection();
                continue;
            }
        }
        if (!inSection) {
            rebuilt += line;
            rebuilt += "\r\n";
        }
    }
    if (!written)
        writeSection();
    sim::Machine::InnerCalls inner(machine);
    auto stream = StreamFile::Open(path, "wb");
    const std::size_t size = fails ? rebuilt.size() / 2 : rebuilt.size();
    return stream && stream.Write(rebuilt.data(), size) == rebuilt.size();
}

} // namespace

bool WriteIniSection(const char* section, const char* block, const char* file) {
    auto& machine = sim::Machine::Active();
    const std::string path = ProfilePath(machine, file);
    const bool ok = WriteSection(machine, path, section, block);
    // The entry a caller adds is the block's last one.
    std::string last;
    for (const char* entry = block; entry != nullptr && *entry != '\0';
         entry += std::strlen(entry) + 1)
        last = entry;
    machine.FileCallReturned({"WriteIniSection", path, last, ok, ok ? 0u : 1u, 0});
    return ok;
}

} // namespace platform
