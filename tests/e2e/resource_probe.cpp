// resource_probe.exe: what Windows reads of a program's resources, for a test to compare:
// the version (GetFileVersionInfo, as Explorer's properties show it), the first icon group
// and its icons (as Explorer draws the file), and the execution level its manifest asks for.
//
//   resource_probe.exe FILE
// One "name: value" line each; status 0, or 1 when the file cannot be loaded as data.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Computes the reflected CRC-32 with polynomial 0xEDB88320, and can be chained: because the value
// is inverted on entry and on exit, passing an earlier result as crc carries on over more data,
// and starting from 0 gives the usual CRC-32. In the inner step, 0ul - (crc & 1) is all ones when
// the low bit is set and zero otherwise, so the polynomial is applied only on a set bit.
unsigned long Crc(unsigned long crc, const unsigned char* data, std::size_t size) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1)));
    }
    return ~crc & 0xFFFFFFFFul;
}

void PrintVersion(const char* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    // Allocates one byte more than asked, so the vector is never empty and data() is usable even
    // when size is 0; the size check below then skips the read.
    std::vector<char> block(size + 1);
    if (size == 0 || !GetFileVersionInfoA(path, 0, size, block.data())) {
        std::printf("version: none\n");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        std::printf("version: %u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                    LOWORD(fixed->dwFileVersionLS));
    // Mirrors one entry of the Translation value, a language and code page pair; only the first
    // pair is used, and a value shorter than one pair ends the output after the version line.
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof *translation)
        return;
    for (const char* name : {"ProductName", "FileDescription", "FileVersion", "CompanyName"}) {
        char query[128];
        // Builds the key from the pair as eight hex digits, for example language 0x0409 and code
        // page 0x04b0 give "\StringFileInfo\040904b0\ProductName"; a name absent from that table
        // prints nothing.
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation->language,
                      translation->codePage, name);
        char* value = nullptr;
        if (VerQueryValueA(block.data(), query, reinterpret_cast<void**>(&value), &length))
            std::printf("%s: %s\n", name, value);
    }
}

// Stores the first name met and returns FALSE so the enumeration stops there; the name can be an
// integer id or a string, and is passed unchanged to FindResourceA.
BOOL CALLBACK FirstName(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
    *reinterpret_cast<LPSTR*>(found) = name;
    return FALSE;
}

void PrintIcon(HMODULE module) {
    LPSTR group = nullptr;
    EnumResourceNamesA(module, RT_GROUP_ICON, FirstName, reinterpret_cast<LONG_PTR>(&group));
    HRSRC found = group == nullptr ? nullptr : FindResourceA(module, group, RT_GROUP_ICON);
    const auto* bytes =
        found == nullptr
            ? nullptr
            : static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
    if (bytes == nullptr) {
        std::printf("icon: none\n");
        return;
    }
    // The group data starts with a 6-byte header whose bytes 4 and 5 hold the image count in
    // little-endian order, followed by 14-byte entries with each image's RT_ICON id at offset 12.
    // With 3 images, the entries start at offsets 6, 20 and 34.
    const unsigned count = bytes[4] | bytes[5] << 8;
    unsigned long crc = 0;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* entry = bytes + 6 + 14 * i;
        const WORD id = static_cast<WORD>(entry[12] | entry[13] << 8);
        HRSRC icon = FindResourceA(module, MAKEINTRESOURCEA(id), RT_ICON);
        if (icon == nullptr) {
            std::printf("icon: image %u missing\n", id);
            return;
        }
        // Chains the CRC over every image in group order, so a change to any image's bytes, or to
        // their order, changes the printed value.
        crc = Crc(crc, static_cast<const unsigned char*>(LockResource(LoadResource(module, icon))),
                  SizeofResource(module, icon));
    }
    std::printf("icon: %u images, crc %08lx\n", count, crc);
}

void PrintLevel(HMODULE module) {
    // Resource type 24 is RT_MANIFEST, and id 1 is the manifest Windows reads for a program.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    if (found == nullptr) {
        std::printf("level: none\n");
        return;
    }
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, found))),
                               SizeofResource(module, found));
    // Takes only the first level="..." in the text; the offset 7 skips those seven characters, so
    // level="asInvoker" prints asInvoker. A missing attribute or closing quote prints "?".
    const std::size_t at = manifest.find("level=\"");
    const std::size_t end = at == std::string::npos ? at : manifest.find('"', at + 7);
    std::printf("level: %s\n",
                end == std::string::npos ? "?" : manifest.substr(at + 7, end - at - 7).c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: resource_probe FILE\n");
        return 2;
    }
    PrintVersion(argv[1]);
    // Reads the version by path first, then maps the file as data only, so its code is never run.
    // Only a failed load gives status 1.
    HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        std::printf("load: failed (%lu)\n", GetLastError());
        return 1;
    }
    PrintIcon(module);
    PrintLevel(module);
    FreeLibrary(module);
    return 0;
}
