// TCustomFFConverter: the conversion component. It keeps a list of tasks
// (TFFmpeg), runs the whole list as one batch on task threads (or on the
// caller's thread) and reports through four events: a per-frame hook,
// preview frames, progress and task termination.
//
// Threads: the public operations run on the main thread. Task threads call
// DoCustomHook, DoPreviewBitmap, DoProgress and DoTerminate; a task that never
// ran calls DoTerminate from a thread of its own. Preview events reach the
// main thread through RunInMainThread while the task thread holds the event's
// lock (the main thread never takes those locks while tasks run); progress
// events are posted to it as copies, so the task thread never waits for them.
// Threaded terminate events are handed, as copies, to one delivery thread
// owned by the component, which raises them in the order they were raised.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "media/converter/ConverterEvents.h"
#include "media/converter/FFmpegList.h"
#include "media/converter/OptionRecords.h"
#include "engine/core/FFBaseComponent.h"
#include "platform/core/SyncObjects.h"
#include "platform/core/Thread.h"

namespace tessaro {

class TCustomFFConverter : public TFFBaseComponent {
public:
    TCustomFFConverter();
    ~TCustomFFConverter() override;

    // ---- libraries -------------------------------------------------------------
    bool AVLibLoaded() const;
    bool LoadAVLib(const std::string& path);

    // ---- the task list (main thread; not while working) ------------------------
    // These check at once what the task will need (the input opens and is
    // analysed, the options apply, the output can be made in its folder) and
    // keep the set-up; a task opens its files only when it starts, and a
    // failure then ends that task alone, through its terminate event. The
    // task being set up holds its inputs from AddTask until its output is
    // set (or another task is touched, or the batch starts).
    int AddTask(const std::string& fileName, TInputOptions* options);
    bool AddInputFile(int taskIndex, const std::string& fileName, TInputOptions* options);
    bool SetOutputFile(int taskIndex, const std::string& fileName, TOutputOptions* options);
    void GetOutputOptions(int taskIndex, int outputIndex, TOutputOptions& options);
    int TasksCount() const { return Tasks.Count(); }
    void RemoveTask(int taskIndex);
    void ClearTasks();

    // ---- the batch -------------------------------------------------------------
    // ThreadCount > 0: that many tasks at once, each on a thread of its own;
    // otherwise every task runs inside the call, one after another.
    void StartTask(int threadCount);
    void Pause();
    void Resume();
    void Stop(bool wait);

    // ---- what every task of this component calls ---------------------------------
    virtual void DoCustomHook(TCustomFFmpeg* sender, TBitmap* bitmap, int frameNumber, int64_t pts, bool& update,
                              bool& stopHook);
    virtual void DoPreviewBitmap(TCustomFFmpeg* sender, TBitmap* bitmap, int frameNumber, int64_t pts);
    virtual void DoProgress(TCustomFFmpeg* sender, int fileIndex, int frameNumber, float fps, float quality,
                            float bitRate, int64_t currentSize, int64_t currentDuration, int64_t totalDuration);
    virtual void DoTerminate(TCustomFFmpeg* sender);

    // ---- state -------------------------------------------------------------------
    std::string LastErrMsg;
    // Why the last failed AddTask, AddInputFile or SetOutputFile failed, in one
    // line (see TTerminateInfo::Cause); empty when LastErrMsg says it all.
    std::string LastErrCause;
    int MaxFiles = 20;  // input and output capacity of every new task
    int Verbose = 1;    // verbosity of every new task
    // The owner's run state (the main window keeps its batch state here).
    int Tag = -1;
    // Given to every task added from now on: the name a task's output takes
    // when its planned name is found taken as the task creates it (see
    // TCustomFFmpeg::NextOutputName). Called on task threads.
    std::function<std::string(const std::string& taken)> NextOutputName;
    TFFmpegList Tasks;

    static constexpr const char* Version = "3.2";
    std::string About;

protected:
    // Stops every task and the delivery thread; no handler runs afterwards.
    // The most derived destructor calls it first, while task threads may
    // still call the virtual callbacks.
    void Shutdown();

    // ---- properties (published by TFFConverter) ------------------------------------
    bool Preview() const { return preview_; }
    void SetPreview(bool value);
    bool PreviewBitmap() const { return previewBitmap_; }
    void SetPreviewBitmap(bool value);
    int ProgressInterval() const { return progressInterval_; }
    void SetProgressInterval(int milliseconds);
    TThreadPriority ThreadPriority() const { return threadPriority_; }
    void SetThreadPriority(TThreadPriority value) { threadPriority_ = value; }
    bool TriggerEventInMainThread() const { return triggerEventInMainThread_; }
    void SetTriggerEventInMainThread(bool value) { triggerEventInMainThread_ = value; }

    // Assigned before a batch starts; a batch raises the events that had a
    // handler at its start. Raised on the main thread, a handler may be
    // cleared there while tasks run; the hook, run on the task threads, is
    // the one taken at the start. OnPreviewBitmap runs while the task thread
    // waits inside the call: it must never wait on the engine (Stop(True),
    // ClearTasks). OnProgress gets a copy of the record on the main thread,
    // in the order raised, unless the component has gone meanwhile; what it
    // raises is logged.
    TCustomHookEvent OnCustomHook;
    TPreviewBitmapEvent OnPreviewBitmap;
    TProgressEvent OnProgress;
    TTerminateEvent OnTerminate;

    // One record per event kind, each guarded by its event's lock.
    THookInfo HookInfo;
    TProgressInfo ProgressInfo;
    TTerminateInfo TerminateInfo;
    TPreviewInfo PreviewInfo;

private:
    friend struct TConverterTestAccess;  // tests read the batch bookkeeping

    class TDoTerminateThread;
    struct TPendingTerminate {
        TTerminateInfo Info;
        bool AllDoneEvent = false;
    };

    void CheckNotWorking(const char* name) const;
    void StartNextTask();
    void StartOneTask();
    void DoAllTerminated();
    // Raises a terminate event directly or through the delivery thread.
    bool RaiseTerminate(const TTerminateInfo& info, bool allDoneEvent);
    void CallTerminateHandler(const TTerminateInfo& info);
    // Delivery thread: raises queued events until Stopping.
    void RunDeliveries(TDoTerminateThread& thread);
    void Deliver(const TPendingTerminate& pending);
    // Waits until every terminate event queued so far has been raised.
    void WaitForDeliveries();
    // Lets the task being set up go of its files (see AddTask).
    void ReleasePlanningTask();
    void NoteSetupFailure(TFFmpeg& task);

    // The task whose set-up holds files (main thread only).
    TFFmpeg* planningTask_ = nullptr;

    // Batch bookkeeping; guarded by TerminateLock.
    int FinishedCount = 0;
    int NextTaskIndex = -1;
    int TasksToStart = 0;
    std::atomic<bool> AllDone{false};
    bool Threaded = false;
    std::atomic<bool> Working{false};

    TCriticalSection HookLock;
    TCriticalSection PreviewEventLock;
    TCriticalSection ProgressLock;
    TCriticalSection TerminateLock;

    bool preview_ = false;
    bool previewBitmap_ = false;
    std::atomic<int> progressInterval_{500};  // ms
    std::atomic<TThreadPriority> threadPriority_{TThreadPriority::tpNormal};
    std::atomic<bool> triggerEventInMainThread_{true};

    // Taken from the handlers by StartTask. The task and delivery threads
    // decide on these and never read a handler: the main thread may clear one
    // while tasks run (the main window does at its close), and a handler is
    // read only on the thread it runs on.
    std::atomic<bool> progressHandled_{false};
    std::atomic<bool> previewHandled_{false};
    std::atomic<bool> terminateHandled_{false};
    // The hook runs on the task threads: they call this copy, taken at StartTask.
    TCustomHookEvent batchHook_;
    // So do progress and preview while TriggerEventInMainThread is off: the
    // copies taken at StartTask, never the handlers the main thread assigns.
    TProgressEvent batchProgress_;
    TPreviewBitmapEvent batchPreview_;

    // Set first thing by the destructor: from then on no handler is called.
    std::atomic<bool> destroying_{false};
    // Cleared with destroying_; posted events check it before they touch the
    // component (they run on the main thread, as the destructor does).
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    // Tasks started from now on are held (a pause survives task changes).
    std::mutex pauseMutex_;
    bool paused_ = false;  // guarded by pauseMutex_
    bool allDoneRaised_ = false;  // guarded by TerminateLock
    // A task filled its disk: the tasks after it end unstarted. Guarded by TerminateLock.
    bool skipUnstarted_ = false;

    // The delivery queue; guarded by deliveryMutex_.
    std::mutex deliveryMutex_;
    std::condition_variable deliveryCv_;
    std::deque<TPendingTerminate> deliveries_;
    uint64_t queuedCount_ = 0;
    uint64_t deliveredCount_ = 0;
    bool delivering_ = false;  // the delivery thread is raising one event
    bool stopDeliveries_ = false;
    TDoTerminateThread* deliveryThread_ = nullptr;
    std::atomic<std::thread::id> deliveryThreadId_{};
    // Depth of the main thread inside terminate handlers (main thread only).
    int terminateHandlerDepth_ = 0;
};

}  // namespace tessaro
