// The hook, preview and progress callbacks that every task calls on its thread.
#include "media/converter/CustomFFConverter.h"

#include "engine/logger/FFLogger.h"
#include "platform/core/MainThread.h"

namespace tessaro {

void TCustomFFConverter::DoCustomHook(TCustomFFmpeg* sender, TBitmap* bitmap, int frameNumber, int64_t pts,
                                      bool& update, bool& stopHook)
{
    if (destroying_)
        return;
    std::lock_guard lock(HookLock);
    if (!batchHook_)
        return;
    HookInfo.TaskIndex = Tasks.IndexOf(sender);
    HookInfo.Bitmap = bitmap;
    HookInfo.FrameNumber = frameNumber;
    HookInfo.PTS = pts;
    HookInfo.Update = update;
    HookInfo.StopHook = stopHook;
    // The hook runs on the task's thread, never waiting for the main thread.
    {
        // The bitmap's canvas lock is held only while the handler draws.
        std::unique_lock<TBitmap> canvas;
        if (bitmap)
            canvas = std::unique_lock<TBitmap>(*bitmap);
        batchHook_(this, &HookInfo);
    }
    update = HookInfo.Update;
    stopHook = HookInfo.StopHook;
}

void TCustomFFConverter::DoPreviewBitmap(TCustomFFmpeg* sender, TBitmap* bitmap, int frameNumber, int64_t pts)
{
    if (destroying_ || !previewHandled_)
        return;
    // Held across the delivery: deliveries of several tasks are serialised.
    std::lock_guard lock(PreviewEventLock);
    PreviewInfo.TaskIndex = Tasks.IndexOf(sender);
    PreviewInfo.Bitmap = bitmap;
    PreviewInfo.FrameNumber = frameNumber;
    PreviewInfo.PTS = pts;
    if (!triggerEventInMainThread_) {
        // On the task's thread: the handler the batch started with.
        if (batchPreview_)
            batchPreview_(this, PreviewInfo);
        return;
    }
    RunInMainThread([this] {
        if (!destroying_ && OnPreviewBitmap)
            OnPreviewBitmap(this, PreviewInfo);
    });
}

void TCustomFFConverter::DoProgress(TCustomFFmpeg* sender, int fileIndex, int frameNumber, float fps, float quality,
                                    float bitRate, int64_t currentSize, int64_t currentDuration,
                                    int64_t totalDuration)
{
    if (destroying_ || !progressHandled_)
        return;
    std::lock_guard lock(ProgressLock);
    ProgressInfo.TaskIndex = Tasks.IndexOf(sender);
    ProgressInfo.FileIndex = fileIndex;
    ProgressInfo.FrameNumber = frameNumber;
    ProgressInfo.FPS = static_cast<int>(fps);
    ProgressInfo.Quality = quality;
    ProgressInfo.BitRate = bitRate;
    ProgressInfo.CurrentSize = currentSize;
    ProgressInfo.CurrentDuration = currentDuration;
    ProgressInfo.TotalDuration = totalDuration;
    if (!triggerEventInMainThread_) {
        // On the task's thread: the handler the batch started with.
        if (batchProgress_)
            batchProgress_(this, &ProgressInfo);
        return;
    }
    if (IsMainThread()) {
        if (OnProgress)
            OnProgress(this, &ProgressInfo);
        return;
    }
    // The task goes on at once: the main thread gets a copy, behind every
    // event raised before it (the task's own end included). Nobody waits for
    // the call, so what the handler raises goes to the log.
    PostToMainThread([this, alive = alive_, info = ProgressInfo]() mutable {
        if (!*alive || destroying_ || !OnProgress)
            return;
        try {
            OnProgress(this, &info);
        } catch (const std::exception& e) {
            FFLogger()->LogFmt(this, llError, "Progress event handler failed: %s", e.what());
        } catch (...) {
            FFLogger()->Log(this, llError, "Progress event handler failed");
        }
    });
}

}  // namespace tessaro
