// Raising terminate events: directly on the main thread in unthreaded runs,
// otherwise through the component's delivery thread, always in order.
#include "media/converter/TerminateDelivery.h"

#include "engine/logger/FFLogger.h"
#include "platform/core/MainThread.h"

namespace tessaro {

void TCustomFFConverter::CallTerminateHandler(const TTerminateInfo& info)
{
    if (destroying_ || !OnTerminate)
        return;
    const bool mainThread = IsMainThread();
    if (mainThread)
        ++terminateHandlerDepth_;
    try {
        OnTerminate(this, info);
    } catch (...) {
        if (mainThread)
            --terminateHandlerDepth_;
        throw;
    }
    if (mainThread)
        --terminateHandlerDepth_;
}

// Called with TerminateLock held. True when the event was queued.
bool TCustomFFConverter::RaiseTerminate(const TTerminateInfo& info, bool allDoneEvent)
{
    if (destroying_)
        return false;
    std::unique_lock lock(deliveryMutex_);
    // Only an unthreaded run on the main thread calls the handler here, and
    // only when nothing raised earlier is still waiting, so the order holds.
    bool direct = !Threaded && IsMainThread() && deliveries_.empty() && !delivering_;
    if (!direct) {
        deliveries_.push_back({info, allDoneEvent});
        ++queuedCount_;
        lock.unlock();
        deliveryCv_.notify_all();
        return true;
    }
    lock.unlock();
    CallTerminateHandler(info);
    return false;
}

void TCustomFFConverter::RunDeliveries(TDoTerminateThread&)
{
    deliveryThreadId_ = std::this_thread::get_id();
    for (;;) {
        TPendingTerminate pending;
        {
            std::unique_lock lock(deliveryMutex_);
            deliveryCv_.wait(lock, [this] { return stopDeliveries_ || !deliveries_.empty(); });
            if (stopDeliveries_)
                return;
            pending = std::move(deliveries_.front());
            deliveries_.pop_front();
            delivering_ = true;
        }
        Deliver(pending);
        {
            std::lock_guard lock(deliveryMutex_);
            delivering_ = false;
            ++deliveredCount_;
        }
        deliveryCv_.notify_all();
    }
}

void TCustomFFConverter::Deliver(const TPendingTerminate& pending)
{
    if (pending.AllDoneEvent) {
        // Every task's own event has been raised: the list may change from here on.
        std::lock_guard lock(TerminateLock);
        AllDone = true;
    }
    if (destroying_ || !terminateHandled_)
        return;
    try {
        if (triggerEventInMainThread_)
            RunInMainThread([this, &pending] { CallTerminateHandler(pending.Info); });
        else
            CallTerminateHandler(pending.Info);
    } catch (const std::exception& e) {
        FFLogger()->LogFmt(this, llError, "Terminate event handler failed: %s", e.what());
    } catch (...) {
        FFLogger()->Log(this, llError, "Terminate event handler failed");
    }
}

void TCustomFFConverter::WaitForDeliveries()
{
    if (std::this_thread::get_id() == deliveryThreadId_.load())
        return;
    std::unique_lock lock(deliveryMutex_);
    const uint64_t target = queuedCount_;
    if (deliveredCount_ >= target)
        return;
    if (IsMainThread()) {
        // Inside a terminate handler the event being raised cannot complete first.
        if (terminateHandlerDepth_ > 0)
            return;
        lock.unlock();
        WaitPumping(
            [this, target] {
                std::lock_guard l(deliveryMutex_);
                return deliveredCount_ >= target || stopDeliveries_;
            },
            20);
        return;
    }
    deliveryCv_.wait(lock, [this, target] { return deliveredCount_ >= target || stopDeliveries_; });
}

}  // namespace tessaro
