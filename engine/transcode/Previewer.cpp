/*
 * Shows a job's frames in a preview window that the factory creates on the main thread at the
 * first frame. Update copies the frame on the job's thread, then checks for a close, creates the
 * window and draws on the main thread. closed_ records a user close or a missing factory or
 * window; after that Update returns false at once.
 */
#include "engine/codec/CodecTexts.h"
#include "engine/transcode/Previewer.h"
#include "platform/core/MainThread.h"

namespace tessaro {

TPreviewer::TPreviewer(TPreviewWindowFactory factory) : factory_(std::move(factory)) {}

TPreviewer::~TPreviewer()
{
    if (!window_)
        return;
    try {
        // Any error is swallowed, since a destructor must not throw.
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
    std::string caption = DurationToStr(pts);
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
