// pvpack bundle FOLDER -o FILE: the package linted, then written as one file to ship behind the
// extractor, which carries the product's version and icon; signed last when asked.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "contract/package_files.h"
#include "pvpack/bundle.h"
#include "pvpack/commands.h"

namespace pvpack {
namespace {

// Looks beside the running pvpack: with pvpack in a bin folder, the extractor is
// ../win32/extractor.exe from there. When /proc/self/exe cannot be read, the bare name is tried in
// the current folder.
std::string DefaultExtractor() {
    std::error_code code;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", code);
    if (code)
        return "extractor.exe";
    return (self.parent_path() / ".." / "win32" / "extractor.exe").lexically_normal().string();
}

// *ok is set from whether the file opened; the whole content is then read into one string.
std::string ReadWholeFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int BundleCommand(const std::vector<std::string>& args) {
    std::string folder, output, extractorPath = DefaultExtractor();
    bool lint = true;
    unsigned codePage = kDefaultCodePage;
    BundleOptions options;
    SigningRequest signing;
    OptionParser parser("bundle", &folder, "one folder only");
    DeclareSigning(&parser, &signing);
    parser.Value("-o", &output)
        .Value("--extractor", &extractorPath)
        .Value(
            "--compression",
            [&options](const std::string& name) {
                // On an unknown name the earlier compression stays, and the parser reports the
                // message.
                return ParseCompression(name, &options.compression);
            },
            "--compression takes lzma, zlib or none")
        .Value(
            "--elevation",
            [&options](const std::string& level) {
                // The level is stored before it is checked; IsExecutionLevel decides whether the
                // parser accepts it.
                options.executionLevel = level;
                return IsExecutionLevel(level);
            },
            "--elevation takes asInvoker, highestAvailable or requireAdministrator")
        .Flag("--no-lint", &lint, false);
    DeclareCodePage(&parser, &codePage);
    if (const int status = parser.Parse(args))
        return status;
    if (folder.empty() || output.empty())
        return Usage("bundle: a folder and -o FILE, please");
    // If any signing option is given, all of them go through CheckSigning; if none is given, the
    // check is skipped.
    if (const int status =
            signing.certificate.empty() && signing.key.empty() && signing.timestampUrl.empty()
                ? kStatusOk
                : CheckSigning("bundle", signing))
        return status;
    // The bundle is signed only when a certificate is given. options.signing points at the local
    // request, which outlives WriteBundle.
    if (!signing.certificate.empty())
        options.signing = &signing;
    std::string error;
    // --no-lint skips this. Lint errors stop the command, while other findings are printed and the
    // bundle is still written.
    if (lint) {
        LintReport report;
        if (!LintFolder(folder, &report, &error, codePage)) {
            std::fprintf(stderr, "pvpack: %s: %s\n", folder.c_str(), error.c_str());
            return kStatusUnusable;
        }
        if (!report.findings.empty())
            PrintLintText(folder, report);
        if (report.Count(Severity::Error) > 0) {
            std::fprintf(stderr, "pvpack: %s has errors: no bundle written\n", folder.c_str());
            return kStatusFailed;
        }
    }
    PackageFolder package;
    if (!ReadPackageFolder(folder, &package, &error, codePage)) {
        std::fprintf(stderr, "pvpack: %s: %s\n", folder.c_str(), error.c_str());
        return kStatusUnusable;
    }
    // A name Windows cannot hold stops the command even when lint was skipped.
    if (!package.refusedNames.empty()) {
        std::fprintf(stderr, "pvpack: %s holds names Windows cannot hold: no bundle written\n",
                     folder.c_str());
        return kStatusFailed;
    }

    // The extractor, with the product's version and icon.
    bool readable = false;
    const std::string extractor = ReadWholeFile(extractorPath, &readable);
    if (!readable) {
        std::fprintf(stderr,
                     "pvpack: %s: cannot be read (the extractor program, built by the win32 "
                     "preset; --extractor names another)\n",
                     extractorPath.c_str());
        return kStatusUnusable;
    }
    const std::string productPath = HostPath(folder, contract::kProductExecutableName);
    ProductLook look;
    const std::string product = ReadWholeFile(productPath, &readable);
    // A missing or unreadable product program, or one without a version or icon, only warns; the
    // bundle is still made with whatever look was read.
    if (!readable || !ReadProductLook(product, &look, &error))
        std::fprintf(stderr,
                     "pvpack: %s: %s: the bundle shows the setup's icon and carries no version\n",
                     productPath.c_str(), readable ? error.c_str() : "cannot be read");
    else if (look.version.empty() || look.icons.empty())
        std::fprintf(stderr, "pvpack: %s: it has no %s: the bundle %s\n", productPath.c_str(),
                     look.version.empty() ? "version resource" : "icon",
                     look.version.empty() ? "carries no version" : "shows the setup's icon");
    std::string prepared;
    if (!PrepareExtractor(extractor, look, options.executionLevel, &prepared, &error)) {
        std::fprintf(stderr, "pvpack: %s: %s\n", extractorPath.c_str(), error.c_str());
        return kStatusUnusable;
    }

    // Progress on a terminal: compressing a large package takes minutes.
    const bool terminal = isatty(fileno(stderr)) != 0;
    int shown = -1;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        // Example: 3 MB done of 12 MB shows 25%, and an empty package counts as 100%. A line is
        // printed only when the whole percent changes.
        const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        if (terminal && percent != shown) {
            shown = percent;
            std::fprintf(stderr, "\rpvpack: compressing (%s): %d%%",
                         CompressionName(options.compression), percent);
        }
    };
    BundleSummary summary;
    const BundleResult result = WriteBundle(package, prepared, output, options, &summary, &error);
    // Blanks the progress line with 60 spaces, so the summary starts on a clean line.
    if (terminal && shown >= 0)
        std::fprintf(stderr, "\r%60s\r", "");
    // Each result maps to its own exit status; the signing failure adds that no bundle was
    // written.
    switch (result) {
    case BundleResult::Written:
        break;
    case BundleResult::Unusable:
        return Failure(kStatusUnusable, error);
    case BundleResult::SigningToolMissing:
        return Failure(kStatusNoSigningTool, error);
    case BundleResult::SigningFailed:
        return Failure(kStatusSigningFailed, error + ": no bundle written");
    }
    // For example "each lzma-compressed, 2 stored as they are", which counts the files stored raw.
    const std::string packed = options.compression == bundle::Compression::None
                                   ? std::string("stored uncompressed")
                                   : std::string("each ") + CompressionName(options.compression) +
                                         "-compressed, " + std::to_string(summary.storedFiles) +
                                         " stored as they are";
    std::printf("%s: %llu bytes: the extractor (%llu) and %u files and folders (%llu bytes, "
                "%s: %llu with the index)%s\n",
                output.c_str(), static_cast<unsigned long long>(summary.bundleSize),
                static_cast<unsigned long long>(summary.extractorSize), summary.entries,
                static_cast<unsigned long long>(summary.unpackedSize), packed.c_str(),
                static_cast<unsigned long long>(summary.payloadSize),
                summary.signedBundle ? ", signed" : "");
    return kStatusOk;
}

} // namespace pvpack
