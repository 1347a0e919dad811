// A whole Windows program's layout, on its headers (pe_headers.h): its sections, each held to
// the file. Read by pvpack, which rewrites the resources of the program a bundle begins with;
// apart from the headers, so that the programs that only read bundles carry none of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bundle/pe_headers.h"

namespace bundle {

struct PeSection {
    std::string name;
    std::size_t headerOffset = 0; // its entry in the section table
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

// A whole program's layout, held to its file.
struct PeLayout : PeHeaders {
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::vector<PeSection> sections;

    // The file offset of a relative virtual address with size bytes behind it in one section.
    bool FileOffset(std::uint32_t rva, std::uint32_t size, std::uint64_t* offset) const;
};

// Reads a whole program's layout: its optional header within the file and long enough for its
// data directories (at most 16), its section table and each section's bytes within the file.
// False with the reason when it is no PE program or a damaged one.
bool ReadPeLayout(const std::string& image, PeLayout* layout, std::string* error);

} // namespace bundle
