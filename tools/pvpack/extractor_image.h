// The copy of the extractor that a bundle begins with, as pvpack makes it: unsigned, with the
// product's version and icon, asking Windows for the execution level the packager chose.
#pragma once

#include <string>
#include <vector>

#include "pvpack/resources.h"

namespace pvpack {

// Removes a signature (the certificate table at the file's end and its directory entry).
// True when there was one.
bool RemoveSignature(std::string* image);

// The execution levels a bundle can ask Windows for.
bool IsExecutionLevel(const std::string& level);

// What a bundle takes from the package's product program: its version (the numbers and the
// names) and its icon.
struct ProductLook {
    std::vector<Resource> version; // the version resource built for the bundle; empty: none
    std::vector<Resource> icons;   // the first icon group and its icons; empty: none
    std::string productName;       // for the summary, in ASCII
};

// Reads the product program's version and icon. A program with neither gives an empty look;
// false only when it is no PE program at all or a damaged one.
bool ReadProductLook(const std::string& productImage, ProductLook* look, std::string* error);

// The extractor as a bundle begins with it: without a signature, with the product's version
// and icon (its own icon when the product has none) and the execution level asked for.
// False with the reason when the extractor is no PE program, reads another bundle format, or
// its resources cannot be rewritten.
bool PrepareExtractor(const std::string& extractorImage, const ProductLook& look,
                      const std::string& executionLevel, std::string* prepared, std::string* error);

} // namespace pvpack
