// Signing a Windows program in place with the packager's certificate and key, through
// osslsigncode (Authenticode, SHA-256, optionally time-stamped by an RFC 3161 server).
#pragma once

#include <string>

namespace pvpack {

struct SigningRequest {
    std::string certificate;  // PEM file: the certificate, and the chain to pass on
    std::string key;          // PEM file: its private key, unencrypted
    std::string timestampUrl; // empty: no time stamp
};

enum class SigningResult {
    Signed,
    ToolMissing, // osslsigncode is not installed (not on PATH)
    Failed,      // osslsigncode refused, or the file could not be replaced
};

// True when osslsigncode can be run from PATH.
bool SigningToolFound();

// Signs the file in place: osslsigncode writes a signed copy beside it, which then takes
// its place, so a failure leaves the file as it was. *message holds the tool's own words on
// failure.
SigningResult SignFile(const std::string& path, const SigningRequest& request,
                       std::string* message);

} // namespace pvpack
