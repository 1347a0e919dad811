#include "extractor/progress.h"

#include "extractor/texts.h"
#include "platform/process_control.h"

namespace extractor {
namespace {

// The window shows only when unpacking takes longer than this.
constexpr std::uint32_t kProgressDelay = 500;

} // namespace

UnpackProgress::UnpackProgress(bool shown, std::uint64_t total)
    : mayShow_(shown), total_(total), started_(platform::TickCount()) {}

void UnpackProgress::Update(std::uint64_t done) {
    if (mayShow_ && platform::TickCount() - started_ >= kProgressDelay) {
        mayShow_ = false;
        window_ = platform::ProgressWindow::Show(kCaption, kUnpackingText);
    }
    if (window_)
        window_.SetProgress(done, total_);
}

} // namespace extractor
