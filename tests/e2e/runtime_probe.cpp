// runtime_probe.exe: a console program built as the shipped programs are, on their small
// runtime (platform/win32/entry/), that formats a line through snprintf or meets an internal
// error, as its argument says: a string position or length out of range (in the string
// class's shared copy and in an inline check), or memory run out.
//
//   runtime_probe.exe format | substr | index | reserve | memory
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

char* volatile kept = nullptr;

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc == 2 ? argv[1] : "";
    if (what == "format") {
        char line[256];
        std::snprintf(line, sizeof line,
                      "0x%llx|%02u:%02u.%03u [%lu]|%-6s|%5.2s|%+d|%#x|%d.%02d.%02d",
                      0x123456789abull, 7u, 5u, 42u, 99ul, "ab", "xyz", 5, 255u, 6, 20, 0);
        std::fputs(line, stdout);
        return 0;
    }
    if (what == "substr")
        return what.substr(what.size() + 1).empty() ? 0 : 1;
    if (what == "index")
        return what[what.size() + 1];
    if (what == "reserve") {
        std::string text = what;
        text.reserve(text.max_size() + 1);
        return 0;
    }
    if (what == "memory") {
        // More than a 32-bit process can hold.
        const std::size_t volatile size = 0xC0000000u;
        kept = new char[size];
        return 0;
    }
    std::fputs("usage: runtime_probe format | substr | index | reserve | memory\n", stderr);
    return 2;
}
