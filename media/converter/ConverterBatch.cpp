// The batch: starting tasks, their ends, pause, resume and stop.
#include "media/converter/CustomFFConverter.h"

#include "media/converter/MemoryRelease.h"
#include "platform/core/MainThread.h"

namespace tessaro {
namespace {

// The StartNextTask loops running on this thread, innermost first. A task
// that fails at once ends inside its own start and asks for the next one;
// the request joins the loop already running instead of nesting deeper.
struct TStartLoop {
    const TCustomFFConverter* Owner;
    int Requests;
    TStartLoop* Outer;
};
thread_local TStartLoop* startLoops = nullptr;

}  // namespace

void TCustomFFConverter::StartTask(int threadCount)
{
    CheckNotWorking("StartTask");
    // No task holds a file until it starts.
    ReleasePlanningTask();
    {
        std::lock_guard lock(TerminateLock);
        FinishedCount = 0;
        NextTaskIndex = 0;
        TasksToStart = TasksCount();
        AllDone = false;
        allDoneRaised_ = false;
        skipUnstarted_ = false;
        Threaded = threadCount > 0;
        progressHandled_ = static_cast<bool>(OnProgress);
        previewHandled_ = static_cast<bool>(OnPreviewBitmap);
        batchProgress_ = OnProgress;
        batchPreview_ = OnPreviewBitmap;
        terminateHandled_ = static_cast<bool>(OnTerminate);
        {
            std::lock_guard hookLock(HookLock);
            batchHook_ = OnCustomHook;
        }
        Working = true;
        {
            std::lock_guard pauseLock(pauseMutex_);
            paused_ = false;
        }
        // An empty batch is over at once.
        if (TasksToStart == 0)
            DoAllTerminated();
    }
    for (;;) {
        {
            std::lock_guard lock(TerminateLock);
            if (TasksToStart <= 0)
                break;
        }
        StartNextTask();
        if (threadCount > 0 && --threadCount == 0)
            break;
    }
    // An unthreaded run off the main thread raised its events through the
    // delivery thread; they are all raised before StartTask returns.
    if (!Threaded && !IsMainThread())
        WaitForDeliveries();
}

void TCustomFFConverter::StartNextTask()
{
    for (TStartLoop* loop = startLoops; loop; loop = loop->Outer)
        if (loop->Owner == this) {
            ++loop->Requests;
            return;
        }
    TStartLoop loop{this, 1, startLoops};
    startLoops = &loop;
    struct Restore {
        TStartLoop& loop;
        ~Restore() { startLoops = loop.Outer; }
    } restore{loop};
    while (loop.Requests > 0) {
        --loop.Requests;
        StartOneTask();
    }
}

void TCustomFFConverter::StartOneTask()
{
    TFFmpeg* task = nullptr;
    {
        std::lock_guard lock(TerminateLock);
        if (TasksToStart <= 0 || NextTaskIndex < 0 || NextTaskIndex >= TasksCount())
            return;
        --TasksToStart;
        task = Tasks.Items(NextTaskIndex);
        ++NextTaskIndex;
        if (skipUnstarted_) {
            // Reported at once, never run: Finished and Exception stay false.
            task->DoTerminate();
            return;
        }
    }
    task->ProgressInterval = static_cast<int64_t>(progressInterval_.load()) * 1000;
    TConvertThread* thread = task->Start(Threaded, threadPriority_);
    if (thread == nullptr)
        return;
    {
        // A pause of the batch holds the task before its thread runs.
        std::lock_guard lock(pauseMutex_);
        if (paused_)
            task->Pause();
    }
    thread->Start();
}

void TCustomFFConverter::DoTerminate(TCustomFFmpeg* sender)
{
    if (destroying_)
        return;
    std::lock_guard lock(TerminateLock);
    // Checked again under the lock: Shutdown sets the flag, then takes the
    // lock once before it frees the tasks, so no end reads the list meanwhile.
    if (destroying_)
        return;
    if (terminateHandled_) {
        TerminateInfo.TaskIndex = Tasks.IndexOf(sender);
        TerminateInfo.Finished = sender->Finished;
        TerminateInfo.Exception = sender->ExceptionRaised;
        TerminateInfo.ExceptionMsg = sender->ExceptionMsg;
        TerminateInfo.Cause = sender->ExceptionRaised ? sender->Failure.Cause : std::string();
        RaiseTerminate(TerminateInfo, false);
    }
    // The tasks after it would each write into the full disk: they end
    // unstarted, in order, as a stop ends them.
    if (sender->ExceptionRaised && sender->Failure.Kind == TFailureKind::fkDiskFull)
        skipUnstarted_ = true;
    // What the task's codecs freed goes back before the next one starts:
    // each task runs on a thread of its own, whose heap would keep it.
    ReleaseFreedMemory();
    ++FinishedCount;
    if (TasksToStart > 0 && Threaded)
        StartNextTask();
    if (TasksToStart < 1 && FinishedCount >= TasksCount())
        DoAllTerminated();
}


// Called with TerminateLock held.
void TCustomFFConverter::DoAllTerminated()
{
    // Raised once per batch, however many ends reach this point.
    if (allDoneRaised_)
        return;
    allDoneRaised_ = true;
    // Every task has let go of its files: what they freed goes back.
    ReleaseFreedMemory();
    TerminateInfo.TaskIndex = -1;
    TerminateInfo.Finished = true;
    TerminateInfo.Exception = false;
    TerminateInfo.ExceptionMsg.clear();
    if (!RaiseTerminate(TerminateInfo, true))
        AllDone = true;
}

void TCustomFFConverter::Pause()
{
    std::lock_guard lock(pauseMutex_);
    paused_ = true;
    Tasks.PauseAll();
}

void TCustomFFConverter::Resume()
{
    std::lock_guard lock(pauseMutex_);
    paused_ = false;
    Tasks.ResumeAll();
}

void TCustomFFConverter::Stop(bool wait)
{
    {
        std::lock_guard lock(TerminateLock);
        // Before a batch there is nothing to stop: ending the unstarted tasks
        // here would leave a list that the next StartTask can never finish.
        if (!Working)
            return;
        TasksToStart = 0;
    }
    Tasks.TerminateAll(wait);
    if (wait)
        WaitForDeliveries();
}

}  // namespace tessaro
