// TFrameStage: the output side of one decoded input stream. Every decoded
// frame goes through the stage's handler in decode order, either at once on
// the caller's thread (the single-thread body) or on a thread of the stage's
// own behind a small bounded queue, so decoding goes on while the handler
// scales and encodes.
//
// A thread only pays where both sides have real work to overlap: a hand-off
// costs two thread switches. A measured stage therefore runs its first frames
// inline, timing the handler and the caller's work between two frames, and
// moves to a thread of its own only when both take long enough; otherwise it
// stays inline for good. Hand-offs wake only a side that waits, and a side
// waits for a few frames (or room for a few) at a time, not for each one.
//
// Threads: Submit is called by one feeding thread, the job's or, for a stage
// that another stage's handler feeds, that stage's thread; Wait and Close by
// the job's thread, never while a Submit runs (the feeding stage is waited
// for and closed first). The handler runs on the stage's thread (or inline).
// The queue, the busy flag, the waiting flags and the stored failure are
// guarded by mutex_. A failure of the handler is kept and raised again on the
// feeding thread by the next Submit, or on the job's thread by Wait.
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
    bool PreProcessed = false;  // the hook stage has run the hook on it
    // Clocks of foreign sync streams per output-stream record (empty when
    // every output synchronises against its own source).
    std::vector<int64_t> SyncPts;
};

// The cores this process may run on (a CPU affinity mask narrows them).
int UsableCores();

enum class TStageMode {
    smInline,    // the handler runs on the caller's thread
    smThreaded,  // on the stage's thread from the first frame
    smMeasured,  // inline at first; on a thread when both sides are costly
};

class TFrameStage {
public:
    using THandler = std::function<void(TStageFrame&)>;

    // Frames timed inline before a measured stage decides.
    static constexpr int CalibrationFrames = 32;
    // The CPU time per frame that each side must spend for a thread to pay.
    static constexpr int64_t MinOverlap_ns = 150000;

    TFrameStage(THandler handler, TStageMode mode, size_t depth);
    ~TFrameStage();
    TFrameStage(const TFrameStage&) = delete;
    TFrameStage& operator=(const TFrameStage&) = delete;

    // Hands a frame to the handler; waits while the queue is full.
    void Submit(TStageFrame&& frame);
    // Returns when every submitted frame has been handled.
    void Wait();
    // Drops what is queued and ends the thread (after the frame in hand).
    void Close();
    // Whether the handler runs on a thread of the stage's own (a measured
    // stage answers false until it has moved there).
    bool Threaded() const { return thread_.joinable(); }

private:
    void StartThread();
    void RunThread();
    void RaiseFailure();
    void SubmitInline(TStageFrame& frame);
    // What the job's thread waits for, so the stage's thread wakes it only then.
    // (The feeding thread waits for room, the job's thread for idle.)
    enum class TJobWait { jwNone, jwRoom, jwIdle };

    THandler handler_;
    TStageMode mode_;
    const size_t depth_;
    // A waiting side is woken once this many frames (or this much room) are
    // there, so every wake carries several frames.
    const size_t batch_;
    std::mutex mutex_;
    std::condition_variable workReady_;  // the stage's thread waits on it
    std::condition_variable jobWakes_;   // the job's thread waits on it
    std::deque<TStageFrame> queue_;      // guarded by mutex_
    bool busy_ = false;                  // guarded by mutex_
    bool closing_ = false;               // guarded by mutex_
    bool draining_ = false;              // guarded by mutex_: a Wait wants the rest now
    bool stageWaiting_ = false;          // guarded by mutex_
    TJobWait jobWaiting_ = TJobWait::jwNone;  // guarded by mutex_
    std::exception_ptr failure_;         // guarded by mutex_
    std::thread thread_;

    // The measurement of a measured stage (job's thread only).
    int measured_ = 0;
    int64_t handlerNs_ = 0, callerNs_ = 0;
    int64_t lastReturn_ns_ = -1;  // the job thread's CPU clock when the handler last returned
};

}  // namespace tessaro
