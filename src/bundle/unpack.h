// One file of a bundle read alone, straight from the bundle: its stored or compressed bytes
// unpacked in pieces and held to the size and CRC-32 its index entry gives.
#pragma once

#include <cstddef>
#include <functional>

#include "bundle/index.h"
#include "bundle/trailer.h"

namespace bundle {

enum class FileResult {
    Done,
    Damaged,   // the bytes do not decode, or not to the size and CRC-32 the index gives
    OutFailed, // out returned false
};

// Unpacks one file of the index, handing its bytes to out in pieces as they come.
FileResult ReadFileBytes(const ReadAt& read, const IndexEntry& entry,
                         const std::function<bool(const char*, std::size_t)>& out);

} // namespace bundle
