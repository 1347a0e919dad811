// pvpack sign FILE: a Windows program or a bundle signed in place; a bundle must still check
// once signed.
#include <cstdio>
#include <fstream>

#include "bundle/bundle_format.h"
#include "pvpack/bundle.h"
#include "pvpack/commands.h"

namespace pvpack {

// Declares --cert, --key and --timestamp on the parser, each filling its field of the request,
// with Missing::Needed.
void DeclareSigning(OptionParser* options, SigningRequest* request) {
    options->Value("--cert", &request->certificate, OptionParser::Missing::Needed)
        .Value("--key", &request->key, OptionParser::Missing::Needed)
        .Value("--timestamp", &request->timestampUrl, OptionParser::Missing::Needed);
}

int CheckSigning(const char* command, const SigningRequest& request) {
    // Comparing the two empty() results refuses a certificate without a key, or a key without a
    // certificate; giving neither passes this test.
    if (request.certificate.empty() != request.key.empty())
        return Usage(std::string(command) + ": --cert and --key go together");
    // A time stamp is only asked for together with a signature, so --timestamp alone is refused.
    if (request.certificate.empty() && !request.timestampUrl.empty())
        return Usage(std::string(command) + ": --timestamp needs --cert and --key");
    // Each PEM file is opened once to prove it can be read; the first that cannot ends the check
    // with kStatusUnusable.
    for (const std::string* file : {&request.certificate, &request.key}) {
        if (!std::ifstream(*file)) {
            std::fprintf(stderr, "pvpack: %s: cannot be read\n", file->c_str());
            return kStatusUnusable;
        }
    }
    // The tool is looked up only after every option test, so mistakes in the command line are
    // reported before a missing tool.
    if (!SigningToolFound()) {
        std::fprintf(stderr, "pvpack: osslsigncode is not installed (or not on PATH): cannot "
                             "sign; install it (Debian: apt-get install osslsigncode)\n");
        return kStatusNoSigningTool;
    }
    return kStatusOk;
}

int SignCommand(const std::vector<std::string>& args) {
    std::string file;
    SigningRequest signing;
    OptionParser parser("sign", &file, "one file only");
    DeclareSigning(&parser, &signing);
    if (const int status = parser.Parse(args))
        return status;
    // Only the certificate is tested here; CheckSigning then refuses it if the key is missing.
    if (file.empty() || signing.certificate.empty())
        return Usage("sign: a file, --cert and --key, please");
    if (!std::ifstream(file)) {
        std::fprintf(stderr, "pvpack: %s: cannot be read\n", file.c_str());
        return kStatusUnusable;
    }
    if (const int status = CheckSigning("sign", signing))
        return status;
    // A bundle must still check once signed (its trailer must end where the signature begins).
    bundle::Trailer trailer;
    std::string error;
    // Whether the file checked as a bundle before signing decides whether it must check again
    // afterwards; a plain program that was never a bundle is not held to that rule.
    const bool isBundle = CheckBundleFile(file, &trailer, &error);
    std::string message;
    switch (SignFile(file, signing, &message)) {
    case SigningResult::Signed:
        break;
    case SigningResult::ToolMissing:
        return Failure(kStatusNoSigningTool, message);
    case SigningResult::Failed:
        return Failure(kStatusSigningFailed, message);
    }
    if (isBundle && !CheckBundleFile(file, &trailer, &error))
        return Failure(kStatusSigningFailed, "the signed bundle no longer checks: " + error);
    // With no URL, both trailing %s print empty strings, giving "app.exe: signed"; with one,
    // "app.exe: signed, time-stamped by " and the URL.
    std::printf("%s: signed%s%s\n", file.c_str(),
                signing.timestampUrl.empty() ? "" : ", time-stamped by ",
                signing.timestampUrl.c_str());
    return kStatusOk;
}

} // namespace pvpack
