// Locks and events with the semantics the engine was designed on:
// critical sections are recursive, events are manual-reset.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tessaro {

class TCriticalSection {
public:
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    // BasicLockable, so std::lock_guard and std::unique_lock work on it.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex mutex_;
};

enum class TWaitResult { wrSignaled, wrTimeout };

constexpr uint32_t INFINITE_WAIT = 0xFFFFFFFFu;

// Manual-reset event: stays signalled until reset.
class TEvent {
public:
    explicit TEvent(bool initialState = false) : signaled_(initialState) {}

    void SetEvent()
    {
        // Notified under the lock: a waiter that sees the flag may destroy
        // the event at once, so the setter must be done with it by then.
        std::lock_guard lock(mutex_);
        signaled_ = true;
        cv_.notify_all();
    }
    void ResetEvent()
    {
        std::lock_guard lock(mutex_);
        signaled_ = false;
    }
    bool IsSet() const
    {
        std::lock_guard lock(mutex_);
        return signaled_;
    }
    TWaitResult WaitFor(uint32_t timeout_ms = INFINITE_WAIT)
    {
        std::unique_lock lock(mutex_);
        if (timeout_ms == INFINITE_WAIT) {
            cv_.wait(lock, [this] { return signaled_; });
            return TWaitResult::wrSignaled;
        }
        bool ok = cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return signaled_; });
        return ok ? TWaitResult::wrSignaled : TWaitResult::wrTimeout;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signaled_;
};

}  // namespace tessaro
