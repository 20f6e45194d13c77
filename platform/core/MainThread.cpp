/*
 * Lets any thread run code on one designated main thread. Other threads queue calls in a shared
 * deque. RunInMainThread blocks on per-call done state until the main thread has run the call,
 * then rethrows its exception; PostToMainThread only queues. The main thread runs queued calls in
 * CheckSynchronize, which ProcessMessages and WaitPumping call, and ProcessMessages also runs the
 * pump set by BindMainThread. Wake signals the internal condition variable and the optional bound
 * Wake callback, so a main thread that is waiting can be woken.
 */
#include "platform/core/MainThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace tessaro {
namespace {

// The pointers refer to locals of the blocked RunInMainThread caller. They stay valid because that
// caller waits until done is set.
struct QueuedCall {
    TMainThreadMethod method;
    // Present only for blocking calls.
    std::mutex* doneMutex = nullptr;
    std::condition_variable* doneCv = nullptr;
    bool* done = nullptr;
    std::exception_ptr* error = nullptr;
};

struct MainThreadState {
    std::thread::id mainId = std::this_thread::get_id();
    std::mutex queueMutex;  // guards queue and binding
    std::deque<QueuedCall> queue;
    TMainThreadBinding binding;
    std::condition_variable queued;  // wakes WaitPumping when a call arrives
};

MainThreadState& State()
{
    // Made during static initialisation, which runs on the process's main thread.
    static MainThreadState state;
    return state;
}
[[maybe_unused]] const bool kStateMadeAtStart = (State(), true);

void Wake()
{
    std::function<void()> wake;
    {
        std::lock_guard lock(State().queueMutex);
        // The callback is copied under the lock and called outside it, so it may call these
        // functions without deadlocking.
        wake = State().binding.Wake;
    }
    State().queued.notify_all();
    if (wake)
        wake();
}

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == State().mainId; }

void SetMainThread() { State().mainId = std::this_thread::get_id(); }

void RunInMainThread(const TMainThreadMethod& method)
{
    // On the main thread the call runs at once; queuing it would wait for a drain that only this
    // thread could do.
    if (IsMainThread()) {
        method();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    std::exception_ptr error;
    {
        std::lock_guard lock(State().queueMutex);
        State().queue.push_back(QueuedCall{method, &doneMutex, &doneCv, &done, &error});
    }
    Wake();
    std::unique_lock lock(doneMutex);
    // The predicate keeps a spurious wakeup from returning before the call has run.
    doneCv.wait(lock, [&] { return done; });
    if (error)
        std::rethrow_exception(error);
}

void PostToMainThread(TMainThreadMethod method)
{
    {
        std::lock_guard lock(State().queueMutex);
        State().queue.push_back(QueuedCall{std::move(method)});
    }
    Wake();
}

bool CheckSynchronize()
{
    bool ranAny = false;
    for (;;) {
        QueuedCall call;
        {
            std::lock_guard lock(State().queueMutex);
            if (State().queue.empty())
                break;
            // The call is taken out under the lock and run unlocked, so it may queue further
            // calls; this same loop then runs them.
            call = std::move(State().queue.front());
            State().queue.pop_front();
        }
        ranAny = true;
        std::exception_ptr error;
        try {
            call.method();
        } catch (...) {
            error = std::current_exception();
        }
        if (call.done) {
            // done is set under doneMutex, so the waiter cannot miss the notify between its check
            // and its wait.
            std::lock_guard lock(*call.doneMutex);
            *call.error = error;
            *call.done = true;
            call.doneCv->notify_all();
        }
        // An exception of a posted call has nobody to reach; it is dropped.
    }
    return ranAny;
}

bool ProcessMessages()
{
    // The queue is drained both before and after the pump, because the pump's handlers may queue
    // calls.
    bool ranAny = CheckSynchronize();
    std::function<void()> pump;
    {
        std::lock_guard lock(State().queueMutex);
        pump = State().binding.PumpWindowEvents;
    }
    if (pump)
        pump();
    ranAny = CheckSynchronize() || ranAny;
    return ranAny;
}

void BindMainThread(TMainThreadBinding binding)
{
    std::lock_guard lock(State().queueMutex);
    State().binding = std::move(binding);
}

bool WaitPumping(const std::function<bool()>& done, int slice_ms, int timeout_ms)
{
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Only the main thread runs calls here; any other thread just polls done until it is true
        // or the time is up.
        if (IsMainThread())
            ProcessMessages();
        if (done())
            return true;
        // A negative timeout waits without limit.
        if (timeout_ms >= 0 &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeout_ms))
            return false;
        std::unique_lock lock(State().queueMutex);
        // Waits at most one slice, and less if a call is queued; done has no signal of its own, so
        // it is polled once per slice.
        State().queued.wait_for(lock, std::chrono::milliseconds(slice_ms),
                                [] { return !State().queue.empty(); });
    }
}

}  // namespace tessaro
