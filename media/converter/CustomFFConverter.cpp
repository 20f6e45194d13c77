// The component's life, its libraries and its task list.
#include "media/converter/CustomFFConverter.h"

#include "media/converter/TerminateDelivery.h"
#include "engine/loader/FFmpegLoader.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"

namespace tessaro {

TCustomFFConverter::TCustomFFConverter()
{
    deliveryThread_ = new TDoTerminateThread(*this);
    deliveryThread_->Start();
}

TCustomFFConverter::~TCustomFFConverter() { Shutdown(); }

void TCustomFFConverter::Shutdown()
{
    if (deliveryThread_ == nullptr)
        return;
    // From here on no handler runs: events of tasks that stop now, and those
    // still waiting for delivery, are dropped instead of reaching an owner
    // that is going away.
    destroying_ = true;
    *alive_ = false;
    {
        std::lock_guard lock(TerminateLock);
        TasksToStart = 0;
    }
    Tasks.Clear();
    {
        std::lock_guard lock(deliveryMutex_);
        deliveries_.clear();
        stopDeliveries_ = true;
    }
    deliveryCv_.notify_all();
    // WaitFor keeps running main-thread calls, so a delivery blocked in
    // RunInMainThread completes (and skips its handler).
    deliveryThread_->WaitFor();
    delete deliveryThread_;
    deliveryThread_ = nullptr;
}

bool TCustomFFConverter::AVLibLoaded() const { return FFmpegLoader().LoadedSet(ConverterLibraries); }

bool TCustomFFConverter::LoadAVLib(const std::string& path)
{
    FFmpegLoader().SetLibraryPath(path);
    if (FFmpegLoader().LoadSet(ConverterLibraries))
        return true;
    LastErrMsg = FFmpegLoader().LastErrMsg();
    return false;
}

void TCustomFFConverter::CheckNotWorking(const char* name) const
{
    if (Working)
        throw Exception(Format("Cannot %s while working.", name));
}

void TCustomFFConverter::SetPreview(bool value)
{
    Tasks.SetPreviewAll(value);
    preview_ = value;
}

void TCustomFFConverter::SetPreviewBitmap(bool value)
{
    Tasks.SetPreviewBitmapAll(value);
    previewBitmap_ = value;
}

void TCustomFFConverter::SetProgressInterval(int milliseconds) { progressInterval_ = milliseconds <= 100 ? 100 : milliseconds; }

void TCustomFFConverter::AttachInputProbe(TFFmpeg& task, int inputIndex)
{
    task.InputProbe(inputIndex).Attach(task.InputFiles.at(inputIndex)->Context.get());
}

int TCustomFFConverter::AddTask(const std::string& fileName, TInputOptions* options)
{
    CheckNotWorking("AddTask");
    try {
        auto task = std::make_unique<TFFmpeg>(MaxFiles);
        task->Reset();
        task->Verbose = Verbose;
        SetTaskPreviewFlag(*task, PreviewWindowFlag, preview_);
        SetTaskPreviewFlag(*task, PreviewBitmapFlag, previewBitmap_);
        task->PreviewCallback = [this](TCustomFFmpeg* sender, TBitmap* bitmap, int frameNumber, int64_t pts) {
            DoPreviewBitmap(sender, bitmap, frameNumber, pts);
        };
        if (options) {
            if (options->FileName.empty())
                options->FileName = fileName;
            task->StoredInputOptions(0) = *options;
            task->ApplyInputOptions(*options);
        }
        if (!task->OpenInputFile(fileName)) {
            LastErrMsg = task->LastErrMsg;
            return -1;
        }
        AttachInputProbe(*task, task->InputFileCount() - 1);
        task->ProgressCallback = [this](TCustomFFmpeg* sender, int fileIndex, int frameNumber, float fps,
                                        float quality, float bitRate, int64_t size, int64_t currentDuration,
                                        int64_t totalDuration) {
            DoProgress(sender, fileIndex, frameNumber, fps, quality, bitRate, size, currentDuration, totalDuration);
        };
        task->TerminateCallback = [this](TCustomFFmpeg* sender) { DoTerminate(sender); };
        return Tasks.Add(std::move(task));
    } catch (const std::exception& e) {
        LastErrMsg = e.what();
        return -1;
    }
}

bool TCustomFFConverter::AddInputFile(int taskIndex, const std::string& fileName, TInputOptions* options)
{
    CheckNotWorking("AddInputFile");
    TFFmpeg* task = Tasks.Items(taskIndex);
    if (task->InputFileCount() >= task->MaxFiles) {
        LastErrMsg = Format("max input files %d reached", task->MaxFiles);
        return false;
    }
    const int slot = task->InputFileCount();
    try {
        if (options) {
            if (options->FileName.empty())
                options->FileName = fileName;
            task->StoredInputOptions(slot) = *options;
            task->ApplyInputOptions(*options);
        } else {
            task->ResetInputOptions(slot);
        }
        if (!task->OpenInputFile(fileName)) {
            task->ResetInputOptions(slot);
            LastErrMsg = task->LastErrMsg;
            return false;
        }
        AttachInputProbe(*task, slot);
        return true;
    } catch (const std::exception& e) {
        task->ResetInputOptions(slot);
        LastErrMsg = e.what();
        return false;
    }
}

bool TCustomFFConverter::SetOutputFile(int taskIndex, const std::string& fileName, TOutputOptions* options)
{
    CheckNotWorking("SetOutputFile");
    TFFmpeg* task = Tasks.Items(taskIndex);
    if (task->OutputFileCount() >= task->MaxFiles) {
        LastErrMsg = Format("max output files %d reached", task->MaxFiles);
        return false;
    }
    const int slot = task->OutputFileCount();
    try {
        bool join = false;
        if (options) {
            if (options->FileName.empty())
                options->FileName = fileName;
            task->StoredOutputOptions(slot) = *options;
            task->ApplyOutputOptions(*options);
            if (options->CustomHook)
                task->HookCallback = [this](TCustomFFmpeg* sender, TBitmap* bitmap, int frameNumber, int64_t pts,
                                            bool& update, bool& stopHook) {
                    DoCustomHook(sender, bitmap, frameNumber, pts, update, stopHook);
                };
            join = options->Join;
        } else {
            task->ResetOutputOptions(slot);
        }
        if (task->OpenOutputFile(fileName, join) < 0) {
            task->ResetOutputOptions(slot);
            LastErrMsg = task->LastErrMsg;
            return false;
        }
        if (options)
            task->ApplyNewStreamOptions(*options);
        return true;
    } catch (const std::exception& e) {
        task->ResetOutputOptions(slot);
        LastErrMsg = e.what();
        return false;
    }
}

void TCustomFFConverter::GetOutputOptions(int taskIndex, int outputIndex, TOutputOptions& options)
{
    TFFmpeg* task = Tasks.Items(taskIndex);
    if (outputIndex < 0 || outputIndex >= task->MaxFiles)
        throw EListError(Format("List index out of bounds (%d)", outputIndex));
    options = task->StoredOutputOptions(outputIndex);
}

void TCustomFFConverter::RemoveTask(int taskIndex)
{
    CheckNotWorking("RemoveTask");
    Tasks.Delete(taskIndex);
}

void TCustomFFConverter::ClearTasks()
{
    if (Working && !AllDone)
        throw Exception("Cannot ClearTasks while working.");
    Tasks.Clear();
    LastErrMsg.clear();
    std::lock_guard lock(TerminateLock);
    FinishedCount = 0;
    NextTaskIndex = -1;
    TasksToStart = 0;
    AllDone = false;
    allDoneRaised_ = false;
    Threaded = false;
    Working = false;
}

}  // namespace tessaro
