// pvpack bundle: one file to ship, the extractor program with the package appended (the
// format is src/bundle/bundle_format.h's), signed as its last step when the packager asks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bundle/bundle_format.h"
#include "pvpack/extractor_image.h"
#include "pvpack/package_folder.h"
#include "pvpack/signing.h"

namespace pvpack {

struct BundleOptions {
    bundle::Compression compression = bundle::Compression::Lzma;
    std::string executionLevel = "asInvoker";
    const SigningRequest* signing = nullptr; // null: not signed
    // Called now and then while the package is written: the files' bytes read so far, of total.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

struct BundleSummary {
    std::uint32_t entries = 0;      // folders and files
    std::uint64_t unpackedSize = 0; // the files' bytes
    std::uint64_t extractorSize = 0;
    std::uint64_t payloadSize = 0; // the files' bytes as the bundle holds them, and the index
    std::uint32_t storedFiles = 0; // files that compression would not have made smaller
    std::uint64_t bundleSize = 0;
    bool signedBundle = false;
};

enum class BundleResult {
    Written,
    Unusable,           // an input cannot be read or used, or the bundle cannot be written
    SigningToolMissing, // osslsigncode is not installed
    SigningFailed,      // osslsigncode refused, or the signed bundle does not check
};

// Writes the extractor (prepared with the product's look, PrepareExtractor) and the
// package to output, through a temporary file beside it that is signed before it takes the
// output's name, so that a failure leaves no half-written or unsigned bundle. The reason of a
// failure in *error.
BundleResult WriteBundle(const PackageFolder& folder, const std::string& extractorImage,
                         const std::string& output, const BundleOptions& options,
                         BundleSummary* summary, std::string* error);

// The name of a compression as the command line gives it, and back.
bool ParseCompression(const std::string& name, bundle::Compression* compression);
const char* CompressionName(bundle::Compression compression);

// Checks a bundle file as its extractor will; the reason in *error when it does not check.
bool CheckBundleFile(const std::string& path, bundle::Trailer* trailer, std::string* error);

} // namespace pvpack
