// What a playback thread waits on instead of sleeping: whoever changes
// something the thread waits for (a request, a queue, the pause, the end)
// calls Notify, and the waiting thread looks at its condition again.
//
// Threads: any. The condition a waiter checks may read atomics written
// without this lock: Notify takes the lock after the change, so a waiter
// that looked before the change is already waiting when it is woken.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tessaro {

class TWakeSignal {
public:
    using Clock = std::chrono::steady_clock;

    void Notify()
    {
        {
            std::lock_guard lock(mutex_);
            ++serial_;
        }
        cond_.notify_all();
    }

    // Counts the notifications: a waiter that reads it before it looks at
    // what it waits for misses none (WaitForNotice).
    uint64_t Serial() const
    {
        std::lock_guard lock(mutex_);
        return serial_;
    }

    // Until Done answers true.
    template <class Done>
    void Wait(Done done)
    {
        std::unique_lock lock(mutex_);
        cond_.wait(lock, done);
    }

    // Until Done answers true or Deadline has passed; Done's answer.
    template <class Done>
    bool WaitUntil(Clock::time_point deadline, Done done)
    {
        std::unique_lock lock(mutex_);
        return cond_.wait_until(lock, deadline, done);
    }

    // Until a notification after Seen (a Serial read before), or Timeout.
    bool WaitForNotice(uint64_t seen, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        return cond_.wait_for(lock, timeout, [&] { return serial_ != seen; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cond_;
    uint64_t serial_ = 0;  // guarded by mutex_
};

}  // namespace tessaro
