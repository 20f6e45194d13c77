// The records and handler types of the conversion component's four events.
// The component keeps one record of each kind; a handler gets a pointer or a
// reference to it, valid only during the call (a threaded terminate event
// gets a copy of its own).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Bitmap.h"

namespace tessaro {

class TCustomFFConverter;

struct THookInfo {
    int TaskIndex = 0;
    TBitmap* Bitmap = nullptr;  // the frame, 24 bits; the handler draws on it
    int FrameNumber = 0;
    int64_t PTS = 0;      // µs
    bool Update = true;   // in/out: write the bitmap back into the frame
    bool StopHook = false;  // in/out: no more hook calls for this task
};
using PHookInfo = THookInfo*;

struct TPreviewInfo {
    int TaskIndex = 0;
    TBitmap* Bitmap = nullptr;  // owned by the task, valid during the event
    int FrameNumber = 0;
    int64_t PTS = 0;  // µs
};

struct TProgressInfo {
    int TaskIndex = 0;
    int FileIndex = 0;  // -1 in the final report
    int FrameNumber = 0;
    int FPS = 0;
    float Quality = -1.0f;
    float BitRate = 0;  // kbit/s
    int64_t CurrentSize = 0;      // bytes
    int64_t CurrentDuration = 0;  // µs
    int64_t TotalDuration = -1;   // µs, -1 unknown
};
using PProgressInfo = TProgressInfo*;

struct TTerminateInfo {
    int TaskIndex = 0;  // -1: every task of the batch has ended
    bool Finished = false;
    bool Exception = false;
    std::string ExceptionMsg;
    // With Exception: why, in one line a person can act on ("the disk is
    // full (no space is left in /media/x)"), when the engine can tell; empty
    // otherwise.
    std::string Cause;
};

using TCustomHookEvent = std::function<void(TCustomFFConverter* sender, PHookInfo hookInfo)>;
using TPreviewBitmapEvent = std::function<void(TCustomFFConverter* sender, const TPreviewInfo& previewInfo)>;
using TProgressEvent = std::function<void(TCustomFFConverter* sender, PProgressInfo progressInfo)>;
using TTerminateEvent = std::function<void(TCustomFFConverter* sender, const TTerminateInfo& terminateInfo)>;

}  // namespace tessaro
