#include "engine/transcode/pipeline/FrameStage.h"

#include <sched.h>
#include <time.h>

#include <algorithm>

namespace tessaro {
namespace {

// Frames left out of the measurement: the first ones also open resamplers
// and fill the encoder's look-ahead.
constexpr int WarmUpFrames = 2;

int64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

TFrameStage::TFrameStage(THandler handler, TStageMode mode, size_t depth)
    : handler_(std::move(handler)),
      mode_(mode),
      depth_(depth < 1 ? 1 : depth),
      // Half the queue per wake; a queue of one or two pictures hands each on.
      batch_(depth < 4 ? 1 : depth / 2)
{
    if (mode_ == TStageMode::smThreaded)
        StartThread();
}

TFrameStage::~TFrameStage() { Close(); }

void TFrameStage::StartThread()
{
    thread_ = std::thread([this] { RunThread(); });
}

void TFrameStage::RaiseFailure()
{
    // Raised once: the job's thread unwinds with it.
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    closing_ = true;
    workReady_.notify_one();
    std::rethrow_exception(failure);
}

void TFrameStage::SubmitInline(TStageFrame& frame)
{
    if (mode_ != TStageMode::smMeasured) {
        handler_(frame);
        return;
    }
    const int64_t start = ThreadCpuNs();
    // The caller's work since the handler last returned: decoding, reading
    // and whatever else the job's thread does between two frames.
    if (lastReturn_ns_ >= 0 && measured_ > WarmUpFrames)
        callerNs_ += start - lastReturn_ns_;
    handler_(frame);
    lastReturn_ns_ = ThreadCpuNs();
    if (++measured_ > WarmUpFrames)
        handlerNs_ += lastReturn_ns_ - start;
    if (measured_ < WarmUpFrames + CalibrationFrames)
        return;
    const int64_t frames = measured_ - WarmUpFrames;
    const int64_t handlerPerFrame = handlerNs_ / frames;
    const int64_t callerPerFrame = callerNs_ / std::max<int64_t>(frames - 1, 1);
    const bool overlap = handlerPerFrame >= MinOverlap_ns && callerPerFrame >= MinOverlap_ns;
    mode_ = overlap ? TStageMode::smThreaded : TStageMode::smInline;
    if (overlap)
        StartThread();
}

void TFrameStage::Submit(TStageFrame&& frame)
{
    if (!thread_.joinable()) {
        SubmitInline(frame);
        return;
    }
    std::unique_lock lock(mutex_);
    while (queue_.size() >= depth_ && !failure_ && !closing_) {
        jobWaiting_ = TJobWait::jwRoom;
        jobWakes_.wait(lock);
    }
    jobWaiting_ = TJobWait::jwNone;
    if (failure_)
        RaiseFailure();
    if (closing_)
        return;
    queue_.push_back(std::move(frame));
    if (stageWaiting_ && queue_.size() >= batch_)
        workReady_.notify_one();
}

void TFrameStage::Wait()
{
    if (!thread_.joinable())
        return;
    std::unique_lock lock(mutex_);
    // The frames short of a batch are wanted now.
    draining_ = true;
    if (stageWaiting_ && !queue_.empty())
        workReady_.notify_one();
    while (!(queue_.empty() && !busy_) && !failure_ && !closing_) {
        jobWaiting_ = TJobWait::jwIdle;
        jobWakes_.wait(lock);
    }
    jobWaiting_ = TJobWait::jwNone;
    draining_ = false;
    if (failure_)
        RaiseFailure();
}

void TFrameStage::Close()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        queue_.clear();
        workReady_.notify_one();
    }
    thread_.join();
}

void TFrameStage::RunThread()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!closing_ && queue_.size() < batch_ && !(draining_ && !queue_.empty())) {
            stageWaiting_ = true;
            workReady_.wait(lock);
        }
        stageWaiting_ = false;
        if (closing_)
            return;
        TStageFrame frame = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // The job's thread waits for room: it goes on once a batch fits.
        if (jobWaiting_ == TJobWait::jwRoom && queue_.size() + batch_ <= depth_)
            jobWakes_.notify_one();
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
        if (jobWaiting_ != TJobWait::jwNone && (failure || queue_.empty()))
            jobWakes_.notify_one();
    }
}

}  // namespace tessaro
