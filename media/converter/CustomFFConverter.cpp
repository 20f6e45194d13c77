// The component's life, its libraries and its task list.
#include "media/converter/CustomFFConverter.h"

#include "media/converter/MemoryRelease.h"
#include "media/converter/TerminateDelivery.h"
#include "engine/loader/FFmpegLoader.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"

namespace tessaro {

// Starts the delivery thread as soon as the component exists, so threaded terminate events always
// have a consumer; Shutdown is the only place that stops and frees it.
TCustomFFConverter::TCustomFFConverter()
{
    deliveryThread_ = new TDoTerminateThread(*this);
    deliveryThread_->Start();
}

TCustomFFConverter::~TCustomFFConverter() { Shutdown(); }

void TCustomFFConverter::Shutdown()
{
    // The null check lets Shutdown run more than once: the most derived destructor calls it, then
    // the base destructor calls it again, and the second call returns here.
    if (deliveryThread_ == nullptr)
        return;
    // From here on no handler runs: events of tasks that stop now, and those
    // still waiting for delivery, are dropped instead of reaching an owner
    // that is going away.
    destroying_ = true;
    *alive_ = false;
    {
        // With TasksToStart at 0 under the batch lock, a task that terminates now starts no
        // further task while the list below is cleared.
        std::lock_guard lock(TerminateLock);
        TasksToStart = 0;
    }
    // Cleared before Tasks.Clear so the pointer never refers to a freed task.
    planningTask_ = nullptr;
    Tasks.Clear();
    {
        // Queued events are dropped and the stop flag is set under the mutex the delivery thread
        // waits on; notify_all then wakes it to see the flag.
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

// The path stays set even when loading fails; on failure the loader's message is copied into
// LastErrMsg.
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
    // Builds the message from the operation name, e.g. "Cannot AddTask while working."
    if (Working)
        throw Exception(Format("Cannot %s while working.", name));
}

// Applies the flag to every existing task and keeps it so that AddTask gives it to later tasks;
// SetPreviewBitmap works the same way.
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

// Clamps to a floor of 100 ms: 50 becomes 100, and 250 stays 250.
void TCustomFFConverter::SetProgressInterval(int milliseconds) { progressInterval_ = milliseconds <= 100 ? 100 : milliseconds; }

void TCustomFFConverter::ReleasePlanningTask()
{
    if (planningTask_ != nullptr)
        planningTask_->ReleasePlanningFiles();
    planningTask_ = nullptr;
}

void TCustomFFConverter::NoteSetupFailure(TFFmpeg& task)
{
    LastErrMsg = task.LastErrMsg;
    LastErrCause = task.Failure.Cause;
}

// Only one task holds files at a time, so the previous set-up task lets its files go first.
// Returns the index from Tasks.Add, or -1 with LastErrMsg (and possibly LastErrCause). On -1 the
// unique_ptr frees the half-built task.
int TCustomFFConverter::AddTask(const std::string& fileName, TInputOptions* options)
{
    CheckNotWorking("AddTask");
    ReleasePlanningTask();
    LastErrCause.clear();
    try {
        auto task = std::make_unique<TFFmpeg>(MaxFiles);
        task->Reset();
        task->SetPlannedVerbose(Verbose);
        SetTaskPreviewFlag(*task, PreviewWindowFlag, preview_);
        SetTaskPreviewFlag(*task, PreviewBitmapFlag, previewBitmap_);
        task->PreviewCallback = [this](TCustomFFmpeg* sender, TBitmap* bitmap, int frameNumber, int64_t pts) {
            DoPreviewBitmap(sender, bitmap, frameNumber, pts);
        };
        // The empty-name fill writes into the caller's record too, since options is the caller's
        // pointer; the stored copy then carries the name.
        if (options) {
            if (options->FileName.empty())
                options->FileName = fileName;
            task->StoredInputOptions(0) = *options;
        }
        if (!task->PlanInput(fileName, 0, options != nullptr)) {
            NoteSetupFailure(*task);
            return -1;
        }
        // Progress and terminate callbacks are attached only once the input has opened; the
        // preview callback is attached before it.
        task->ProgressCallback = [this](TCustomFFmpeg* sender, int fileIndex, int frameNumber, float fps,
                                        float quality, float bitRate, int64_t size, int64_t currentDuration,
                                        int64_t totalDuration) {
            DoProgress(sender, fileIndex, frameNumber, fps, quality, bitRate, size, currentDuration, totalDuration);
        };
        task->TerminateCallback = [this](TCustomFFmpeg* sender) { DoTerminate(sender); };
        task->NextOutputName = NextOutputName;
        // The task keeps its input open as the set-up task until SetOutputFile, a call on another
        // task, or the batch start releases it.
        planningTask_ = task.get();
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
    LastErrCause.clear();
    // The new input's slot is the number of inputs planned so far. After AddTask one input is
    // planned, so the slot is 1; with MaxFiles 20, slot 20 is refused.
    const int slot = task->PlannedInputCount();
    if (slot >= task->MaxFiles) {
        LastErrMsg = Format("max input files %d reached", task->MaxFiles);
        return false;
    }
    if (planningTask_ != task)
        ReleasePlanningTask();
    planningTask_ = task;
    try {
        if (options) {
            if (options->FileName.empty())
                options->FileName = fileName;
            task->StoredInputOptions(slot) = *options;
        } else {
            // Without options the slot goes back to the defaults, so a record left there by an
            // earlier attempt no longer applies.
            task->ResetInputOptions(slot);
        }
        if (!task->PlanInput(fileName, slot, options != nullptr)) {
            // A failed or throwing attempt resets the slot's record, so a retry at the same slot
            // starts clean.
            task->ResetInputOptions(slot);
            NoteSetupFailure(*task);
            return false;
        }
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
    LastErrCause.clear();
    const int slot = task->PlannedOutputCount();
    if (slot >= task->MaxFiles) {
        LastErrMsg = Format("max output files %d reached", task->MaxFiles);
        return false;
    }
    if (planningTask_ != task)
        ReleasePlanningTask();
    // Checked, the output lets the task go of every file it holds.
    planningTask_ = nullptr;
    try {
        bool join = false;
        if (options) {
            if (options->FileName.empty())
                options->FileName = fileName;
            task->StoredOutputOptions(slot) = *options;
            // The hook is attached only when the record asks for it, and it stays on the task for
            // later runs.
            if (options->CustomHook)
                task->HookCallback = [this](TCustomFFmpeg* sender, TBitmap* bitmap, int frameNumber, int64_t pts,
                                            bool& update, bool& stopHook) {
                    DoCustomHook(sender, bitmap, frameNumber, pts, update, stopHook);
                };
            join = options->Join;
        } else {
            task->ResetOutputOptions(slot);
        }
        if (!task->PlanOutput(fileName, slot, options != nullptr, join)) {
            task->ResetOutputOptions(slot);
            NoteSetupFailure(*task);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        task->ResetOutputOptions(slot);
        // PlanOutput already releases the files on every exit. This call also covers throws before
        // it; a repeated call does nothing, because ReleasePlanningFiles returns when nothing is
        // held.
        task->ReleasePlanningFiles();
        LastErrMsg = e.what();
        return false;
    }
}

void TCustomFFConverter::GetOutputOptions(int taskIndex, int outputIndex, TOutputOptions& options)
{
    TFFmpeg* task = Tasks.Items(taskIndex);
    // Bounds are MaxFiles, not the planned output count, so an unplanned index in range yields a
    // default record created on the spot; index 20 with MaxFiles 20 raises EListError.
    if (outputIndex < 0 || outputIndex >= task->MaxFiles)
        throw EListError(Format("List index out of bounds (%d)", outputIndex));
    options = task->OutputOptionsCopy(outputIndex);
}

void TCustomFFConverter::RemoveTask(int taskIndex)
{
    CheckNotWorking("RemoveTask");
    // Forgets the set-up pointer before the task is deleted, so it never dangles.
    if (Tasks.Items(taskIndex) == planningTask_)
        planningTask_ = nullptr;
    Tasks.Delete(taskIndex);
}

void TCustomFFConverter::ClearTasks()
{
    // Allowed while Working only once AllDone is set, that is, after the batch has ended.
    if (Working && !AllDone)
        throw Exception("Cannot ClearTasks while working.");
    planningTask_ = nullptr;
    Tasks.Clear();
    ReleaseFreedMemory();
    LastErrMsg.clear();
    LastErrCause.clear();
    // The batch bookkeeping is reset under TerminateLock, the lock its other writers hold.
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
