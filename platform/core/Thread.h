// A worker thread with the semantics the engine was designed on: created
// suspended or running, Execute overridden, Terminated polled, WaitFor,
// Synchronize with the main thread, optional self-deletion when it ends, and a
// priority mapped to nice values.
#pragma once

#include <atomic>
#include <cfenv>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/core/MainThread.h"
#include "platform/core/SyncObjects.h"

namespace tessaro {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The nice value a priority stands for (tpIdle 19 ... tpTimeCritical -15).
int NiceValueOf(TThreadPriority priority);

// The floating-point environment every TThread starts with (set by the loader
// at start-up; the C default until then).
void SetThreadDefaultFloatEnv(const std::fenv_t& env);

class TThread {
public:
    explicit TThread(bool createSuspended);
    virtual ~TThread();

    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts a thread created suspended (also the VCL's Resume).
    void Start();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // Waits for Execute to end and answers ReturnValue. On the main thread the
    // wait keeps running queued main-thread calls, so a Synchronize cannot deadlock.
    int WaitFor();
    bool Finished() const { return finished_; }
    bool Started() const { return started_; }

    // Deletes the object after Execute and OnTerminate have run. Set it before Start.
    void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
    bool FreeOnTerminate() const { return freeOnTerminate_; }

    void SetPriority(TThreadPriority priority);
    TThreadPriority Priority() const { return priority_; }

    // Called on the main thread after Execute ends.
    std::function<void(TThread*)> OnTerminate;

    // The exception that escaped Execute, if any.
    std::exception_ptr FatalException() const { return fatal_; }
    int ReturnValue() const { return returnValue_; }

protected:
    virtual void Execute() = 0;
    void Synchronize(const TMainThreadMethod& method) { RunInMainThread(method); }
    void SetReturnValue(int value) { returnValue_ = value; }

private:
    void Run();
    void ApplyPriority();

    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
    std::atomic<int> tid_{0};  // kernel thread id once running
    TEvent startGate_;
    TEvent finishedEvent_;
    std::exception_ptr fatal_;
    int returnValue_ = 0;
};

}  // namespace tessaro
