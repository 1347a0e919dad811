// Small Windows programs for pvpack's tests: a real PE layout (headers, code, resources,
// relocations) that pvpack reads, rewrites and signs as it does the extractor.
#pragma once

#include <string>
#include <vector>

#include "pvpack/pe_image.h"

namespace pvpack_test {

// A program with the given resources, its resource section followed by its relocations as
// the linker lays them out.
std::string TestProgram(const std::vector<pvpack::Resource>& resources);

// An extractor as the build makes one: the setup's icon, the manifest asking for asInvoker,
// and the bundle format it reads.
std::string TestExtractor(unsigned formatVersion);

// Signs a file the way Authenticode does, as far as the bundle is concerned: the checksum
// field set, the certificate table's directory entry filled in, and the table appended.
std::string SimulateSigning(std::string image, std::size_t tableSize);

// A resource of a numbered type and name, language U.S. English.
pvpack::Resource NumberedResource(std::uint16_t type, std::uint16_t name, const std::string& data);

// An icon group naming the icons numbered first to first + count - 1.
std::string IconGroup(std::uint16_t first, std::uint16_t count);

} // namespace pvpack_test
