#include "engine/transcode/pipeline/FrameStage.h"

#include <sched.h>

#include <algorithm>

namespace tessaro {

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

TFrameStage::TFrameStage(THandler handler, bool threaded, size_t depth)
    : handler_(std::move(handler)), threaded_(threaded), depth_(depth < 1 ? 1 : depth)
{
    if (threaded_)
        thread_ = std::thread([this] { RunThread(); });
}

TFrameStage::~TFrameStage() { Close(); }

void TFrameStage::RaiseFailure()
{
    // Raised once: the job's thread unwinds with it.
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    closing_ = true;
    changed_.notify_all();
    std::rethrow_exception(failure);
}

void TFrameStage::Submit(TStageFrame&& frame)
{
    if (!threaded_) {
        handler_(frame);
        return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < depth_ || failure_ || closing_; });
    if (failure_)
        RaiseFailure();
    if (closing_)
        return;
    queue_.push_back(std::move(frame));
    changed_.notify_all();
}

void TFrameStage::Wait()
{
    if (!threaded_)
        return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (queue_.empty() && !busy_) || failure_ || closing_; });
    if (failure_)
        RaiseFailure();
}

void TFrameStage::Close()
{
    if (!threaded_)
        return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        queue_.clear();
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

void TFrameStage::RunThread()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
        if (closing_)
            return;
        TStageFrame frame = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        changed_.notify_all();
        lock.unlock();
        std::exception_ptr failure;
        try {
            handler_(frame);
        } catch (...) {
            failure = std::current_exception();
        }
        frame.Frame.reset();
        lock.lock();
        busy_ = false;
        if (failure) {
            // What is still queued would follow a frame that failed: dropped.
            failure_ = failure;
            queue_.clear();
        }
        changed_.notify_all();
    }
}

}  // namespace tessaro
