/*
 * Helpers shared by the fuzz targets: argument setup for libFuzzer, a check that aborts with its
 * reason, byte-to-text conversion and splitting, and path comparison on the simulated machine.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void AddDefaultFlags(int* argc, char*** argv, std::initializer_list<const char*> flags) {
    // Static, so the pointers handed back through argv stay valid after the call returns.
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + 1);
    for (const char* flag : flags)
        arguments.push_back(const_cast<char*>(flag));
    arguments.insert(arguments.end(), *argv + 1, *argv + *argc);
    // A terminating null, left out of the count, as argv conventionally ends.
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
}

void Require(bool holds, const std::string& what) {
    if (holds)
        return;
    std::fprintf(stderr, "\n*** violated: %s\n", what.c_str());
    std::abort();
}

std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // "a,,b" gives "a", "", "b"; empty text gives one empty part.
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string Canonical(const sim::Machine& machine, const std::string& path) {
    auto resolved = machine.Resolve(path);
    return resolved ? machine.Lower(resolved->Text()) : std::string();
}

bool IsAtOrBelow(const std::string& path, const std::string& folder) {
    if (path == folder)
        return true;
    // A separator is appended so "C:\AB" does not count as lying below "C:\A".
    const std::string prefix = folder.back() == '\\' ? folder : folder + "\\";
    return path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace fuzz
