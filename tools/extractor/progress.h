// What a person sees while the bundle unpacks: nothing for a short unpacking, and after half a
// second, unless the run is silent, a window with a bar that follows the bytes written.
#pragma once

#include <cstdint>

#include "platform/progress_window.h"

namespace extractor {

class UnpackProgress {
  public:
    // total: the bytes to write; shown: whether a window may be shown at all.
    UnpackProgress(bool shown, std::uint64_t total);

    // done of the total bytes written so far.
    void Update(std::uint64_t done);

  private:
    bool mayShow_;
    std::uint64_t total_;
    std::uint32_t started_;
    platform::ProgressWindow window_;
};

} // namespace extractor
