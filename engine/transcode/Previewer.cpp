#include <cinttypes>
#include <cstdio>

#include "engine/transcode/PreviewWindow.h"
#include "platform/core/MainThread.h"

namespace tessaro {
namespace {

// "%.2d:%.2d:%.2d.%.3d" of a time in microseconds; hours are not wrapped.
std::string CaptionOf(int64_t pts)
{
    if (pts == INT64_MIN)
        return "N/A";
    int64_t seconds = pts / 1000000;
    char text[64];
    std::snprintf(text, sizeof text, "%.2" PRId64 ":%.2" PRId64 ":%.2" PRId64 ".%.3" PRId64, seconds / 3600,
                  seconds / 60 % 60, seconds % 60, pts % 1000000 * 1000 / 1000000);
    return text;
}

}  // namespace

TPreviewer::TPreviewer(TPreviewWindowFactory factory) : factory_(std::move(factory)) {}

TPreviewer::~TPreviewer()
{
    if (!window_)
        return;
    try {
        RunInMainThread([this] { window_.reset(); });
    } catch (...) {
    }
}

bool TPreviewer::Update(const TBitmap& bitmap, int frameNumber, int64_t pts)
{
    if (closed_)
        return false;
    // The window draws its own copy: the job's converter reuses its bitmap.
    TBitmap frame(bitmap);
    std::string caption = CaptionOf(pts);
    RunInMainThread([&] {
        if (window_ && window_->UserClosed()) {
            closed_ = true;
            return;
        }
        if (!window_) {
            if (!factory_) {
                closed_ = true;
                return;
            }
            window_ = factory_();
            if (!window_) {
                closed_ = true;
                return;
            }
        }
        window_->ShowFrame(frame, caption);
    });
    return !closed_;
}

}  // namespace tessaro
