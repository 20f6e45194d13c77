// TFrameStage: the output side of one decoded input stream. Every decoded
// frame goes through the stage's handler in decode order, either at once on
// the caller's thread (the single-thread body) or on a thread of the stage's
// own behind a small bounded queue, so decoding goes on while the handler
// scales and encodes.
//
// Threads: Submit, Wait and Close are called by the job's thread only; the
// handler runs on the stage's thread (or inline). The queue, the busy flag and
// the stored failure are guarded by mutex_. A failure of the handler is kept
// and raised again on the job's thread by the next Submit or Wait.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/codec/FFmpegPtr.h"

namespace tessaro {

// One decoded frame with what the decoding side knew when it came out.
struct TStageFrame {
    AVFramePtr Frame;
    int64_t Pts = 0;          // µs, the input stream's clock at this frame
    int64_t DurationUs = 0;   // how long the frame lasts
    float Quality = 0;        // of the decoded picture
    int HookFrameNumber = 0;  // pictures decoded so far by the job
    bool Output = true;       // at or after the start time
    // Clocks of foreign sync streams per output-stream record (empty when
    // every output synchronises against its own source).
    std::vector<int64_t> SyncPts;
};

// The cores this process may run on (a CPU affinity mask narrows them).
int UsableCores();

class TFrameStage {
public:
    using THandler = std::function<void(TStageFrame&)>;

    TFrameStage(THandler handler, bool threaded, size_t depth);
    ~TFrameStage();
    TFrameStage(const TFrameStage&) = delete;
    TFrameStage& operator=(const TFrameStage&) = delete;

    // Hands a frame to the handler; waits while the queue is full.
    void Submit(TStageFrame&& frame);
    // Returns when every submitted frame has been handled.
    void Wait();
    // Drops what is queued and ends the thread (after the frame in hand).
    void Close();

private:
    void RunThread();
    void RaiseFailure();

    THandler handler_;
    const bool threaded_;
    const size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TStageFrame> queue_;  // guarded by mutex_
    bool busy_ = false;              // guarded by mutex_
    bool closing_ = false;           // guarded by mutex_
    std::exception_ptr failure_;     // guarded by mutex_
    std::thread thread_;
};

}  // namespace tessaro
