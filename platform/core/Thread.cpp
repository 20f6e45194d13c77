/*
 * Implements TThread on std::thread. Start launches Run, which applies the shared floating-point
 * environment and the priority, calls Execute, and keeps any escaping exception. Run then has
 * OnTerminate run on the main thread, sets finishedEvent_, and may delete the object. WaitFor
 * waits on that event, pumping main-thread calls when it runs on the main thread, and then joins.
 */
#include "platform/core/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessaro {
namespace {

// Written by SetThreadDefaultFloatEnv and read by each Run under this mutex; while g_haveFenv is
// false a new thread keeps its default environment.
std::mutex g_fenvMutex;
bool g_haveFenv = false;
std::fenv_t g_fenv;

}  // namespace

int NiceValueOf(TThreadPriority priority)
{
    switch (priority) {
    case TThreadPriority::tpIdle: return 19;
    case TThreadPriority::tpLowest: return 10;
    case TThreadPriority::tpLower: return 5;
    case TThreadPriority::tpNormal: return 0;
    case TThreadPriority::tpHigher: return -5;
    case TThreadPriority::tpHighest: return -10;
    case TThreadPriority::tpTimeCritical: return -15;
    }
    return 0;
}

void SetThreadDefaultFloatEnv(const std::fenv_t& env)
{
    std::lock_guard lock(g_fenvMutex);
    g_fenv = env;
    g_haveFenv = true;
}

TThread::TThread(bool createSuspended)
{
    if (!createSuspended)
        Start();
}

TThread::~TThread()
{
    // A thread deleting itself is already past Run's use of the object.
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            Terminate();
            thread_.join();
        }
    }
}

void TThread::Start()
{
    bool expected = false;
    // Only the first call starts a thread; later calls return at once.
    if (!started_.compare_exchange_strong(expected, true))
        return;
    // Read here because a self-deleting thread may free the object as soon as Run gets past the
    // gate.
    bool detach = freeOnTerminate_;
    thread_ = std::thread([this] {
        // Run may delete the object: wait until Start no longer touches it.
        startGate_.WaitFor();
        Run();
    });
    if (detach)
        thread_.detach();
    startGate_.SetEvent();
}

void TThread::Run()
{
    {
        std::lock_guard lock(g_fenvMutex);
        if (g_haveFenv)
            std::fesetenv(&g_fenv);
    }
    tid_ = static_cast<int>(syscall(SYS_gettid));
    ApplyPriority();
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    if (OnTerminate) {
        try {
            // An exception from OnTerminate is dropped so that the finished event is still set.
            RunInMainThread([this] { OnTerminate(this); });
        } catch (...) {
        }
    }
    // Read before the event is set: once a waiter sees it, the owner may destroy the object.
    bool selfDelete = freeOnTerminate_;
    finished_ = true;
    finishedEvent_.SetEvent();
    if (selfDelete)
        delete this;
}

int TThread::WaitFor()
{
    if (IsMainThread()) {
        // Polls in 10 ms slices while queued calls run, so an OnTerminate or Synchronize aimed at
        // the main thread can complete.
        WaitPumping([this] { return finishedEvent_.IsSet(); }, 10);
    } else {
        finishedEvent_.WaitFor();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    return returnValue_;
}

void TThread::SetPriority(TThreadPriority priority)
{
    priority_ = priority;
    ApplyPriority();
}

void TThread::ApplyPriority()
{
    // tid_ stays 0 until Run has started; a priority set before then is only stored, and Run
    // applies it.
    int tid = tid_;
    if (tid == 0)
        return;
    // Raising above the current nice value needs a privilege; a refusal is ignored.
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceValueOf(priority_));
}

}  // namespace tessaro
