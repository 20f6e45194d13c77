// A queue of demuxed packets between the demuxing thread (producer) and one
// decoder (the video or subtitle thread, or the audio callback).
//
// Threads: every member may be called from any thread; the fields are guarded
// by the queue's own mutex, and no caller ever holds two queue mutexes.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "engine/codec/FFmpegPtr.h"
#include "media/player/WakeSignal.h"

namespace tessaro {

// The flush marker: a packet whose data pointer is the address of the text
// "FLUSH". Consumers recognise it by that pointer alone and flush their
// decoder; its data is never owned or released. It carries the seek
// generation it starts (0 for the marker a queue starts with): a seek empties
// the queues, marker of an earlier seek included, so a consumer cannot count
// the markers it meets. A seek by time also names its target in microseconds
// (the file's time line, start time included), held in the packet's pts: the
// video shows the picture there, not the key frame decoding starts from.
const uint8_t* FlushPacketData();
void InitFlushPacket(AVPacket& packet, int generation = 0, int64_t target_us = AV_NOPTS_VALUE);
bool IsFlushPacket(const AVPacket* packet);
int FlushGeneration(const AVPacket* packet);
// Microseconds; AV_NOPTS_VALUE when the seek shows the picture it lands on.
int64_t FlushTarget_us(const AVPacket* packet);

class TPacketQueue {
public:
    // Counted per packet on top of its payload.
    static constexpr int PacketOverhead = 72;

    TPacketQueue() = default;
    ~TPacketQueue() { Done(); }
    TPacketQueue(const TPacketQueue&) = delete;
    TPacketQueue& operator=(const TPacketQueue&) = delete;

    // Empties the queue and clears the abort state.
    void Init();
    // Keeps a reference of its own to the packet's data (the flush marker is
    // stored as it is). 0, or -1 when the packet cannot be kept.
    int Put(const AVPacket* packet);
    // 1 with the first packet moved into Packet, 0 when empty and not Block,
    // -1 once aborted (also while packets remain).
    int Get(AVPacket* packet, bool block);
    // Frees every queued packet; the abort state stays.
    void Flush();
    // Makes every Get answer -1 and wakes a waiting one.
    void Abort();
    void Done() { Flush(); }
    // Notified whenever a packet is taken out (the producer waits for room).
    void SetTakenNotice(TWakeSignal* notice) { takenNotice_ = notice; }

    int Count() const;
    int Size() const;
    bool Aborted() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<AVPacketPtr> packets_;  // guarded by mutex_
    int count_ = 0;                    // guarded by mutex_
    int size_ = 0;                     // guarded by mutex_
    bool abortRequest_ = false;        // guarded by mutex_
    TWakeSignal* takenNotice_ = nullptr;  // set before the queue is used
};

}  // namespace tessaro
