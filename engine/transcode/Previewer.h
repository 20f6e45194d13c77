// The job's preview window: the engine drives an IPreviewWindow that the
// window layer makes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/core/Bitmap.h"
#include "platform/core/PreviewWindow.h"

namespace tessaro {

// One job's preview window. Update runs on the job's thread and returns after
// the main thread drew the frame; destruction closes the window on the main thread.
class TPreviewer {
public:
    explicit TPreviewer(TPreviewWindowFactory factory);
    ~TPreviewer();
    TPreviewer(const TPreviewer&) = delete;
    TPreviewer& operator=(const TPreviewer&) = delete;

    // False once the user has closed the window.
    bool Update(const TBitmap& bitmap, int frameNumber, int64_t pts);
    bool Closed() const { return closed_; }

private:
    TPreviewWindowFactory factory_;
    std::unique_ptr<IPreviewWindow> window_;  // main thread only
    std::atomic<bool> closed_{false};
};

}  // namespace tessaro
