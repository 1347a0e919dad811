// pvpack bundle: one file to ship, the extractor program with the package appended (the
// format is the extractor's, tools/extractor/bundle_format.h).
#pragma once

#include <cstdint>
#include <string>

#include "package_folder.h"

namespace pvpack {

struct BundleSummary {
    std::uint32_t entries = 0;      // folders and files
    std::uint64_t unpackedSize = 0; // the files' bytes
    std::uint64_t extractorSize = 0;
    std::uint64_t bundleSize = 0;
};

// Writes extractor + package to output (through a temporary file beside it, so that a
// failure leaves no half-written bundle). False with the reason in *error.
bool WriteBundle(const PackageFolder& folder, const std::string& extractorPath,
                 const std::string& output, BundleSummary* summary, std::string* error);

} // namespace pvpack
