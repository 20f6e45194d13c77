// TFFConverter: the conversion component with its properties and events
// published; all the logic is TCustomFFConverter's.
#pragma once

#include "media/converter/CustomFFConverter.h"

namespace tessaro {

class TFFConverter : public TCustomFFConverter {
public:
    // Tasks stop before this object's virtual callbacks go away.
    ~TFFConverter() override { Shutdown(); }

    using TCustomFFConverter::Preview;
    using TCustomFFConverter::SetPreview;
    using TCustomFFConverter::PreviewBitmap;
    using TCustomFFConverter::SetPreviewBitmap;
    using TCustomFFConverter::ProgressInterval;
    using TCustomFFConverter::SetProgressInterval;
    using TCustomFFConverter::ThreadPriority;
    using TCustomFFConverter::SetThreadPriority;
    using TCustomFFConverter::TriggerEventInMainThread;
    using TCustomFFConverter::SetTriggerEventInMainThread;
    using TCustomFFConverter::OnCustomHook;
    using TCustomFFConverter::OnPreviewBitmap;
    using TCustomFFConverter::OnProgress;
    using TCustomFFConverter::OnTerminate;
};

}  // namespace tessaro
