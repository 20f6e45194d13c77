// The job's preview window, behind an interface of the window layer: the
// engine has no windows of its own. The converter installs a factory of real
// windows; tests install a fake. Every window call runs on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Bitmap.h"

namespace tessaro {

class IPreviewWindow {
public:
    virtual ~IPreviewWindow() = default;
    // Shows Frame (the window keeps its own copy) under Caption. The first
    // call creates the window: stay-on-top tool window at the screen centre,
    // client area the frame's size; later frames are drawn without resizing.
    virtual void ShowFrame(const TBitmap& frame, const std::string& caption) = 0;
    // True once the user closed the window; it is never shown again.
    virtual bool UserClosed() const = 0;
};

using TPreviewWindowFactory = std::function<std::unique_ptr<IPreviewWindow>()>;

}  // namespace tessaro
