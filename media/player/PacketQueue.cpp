/*
 * Hands packets from one thread to another through a mutex-guarded FIFO whose size charges
 * PacketOverhead on top of each payload. Put keeps its own reference and wakes waiters. Get moves
 * the front packet out, optionally blocking, and notifies the taken-notice so a producer waiting
 * for room can go on. Abort fails every Get until Init clears it. A flush marker is recognised by
 * its data pointer alone and carries its generation in opaque and its target in pts.
 */
#include "media/player/PacketQueue.h"

namespace tessaro {
namespace {

const char kFlushText[] = "FLUSH";

}  // namespace

const uint8_t* FlushPacketData() { return reinterpret_cast<const uint8_t*>(kFlushText); }

void InitFlushPacket(AVPacket& packet, int generation, int64_t target_us)
{
    // Starting from an empty packet leaves no buffer reference, so releasing a marker never frees
    // the static text.
    packet = AVPacket{};
    packet.pts = target_us;
    packet.dts = AV_NOPTS_VALUE;
    packet.pos = -1;
    packet.data = const_cast<uint8_t*>(FlushPacketData());
    packet.size = 0;
    // The generation rides in the pointer-sized opaque field. FlushGeneration casts it back and
    // reads 0 for any other packet or for null.
    packet.opaque = reinterpret_cast<void*>(static_cast<intptr_t>(generation));
}

bool IsFlushPacket(const AVPacket* packet) { return packet != nullptr && packet->data == FlushPacketData(); }

int FlushGeneration(const AVPacket* packet)
{
    return IsFlushPacket(packet) ? static_cast<int>(reinterpret_cast<intptr_t>(packet->opaque)) : 0;
}

int64_t FlushTarget_us(const AVPacket* packet) { return IsFlushPacket(packet) ? packet->pts : AV_NOPTS_VALUE; }

void TPacketQueue::Init()
{
    Flush();
    std::lock_guard lock(mutex_);
    abortRequest_ = false;
}

int TPacketQueue::Put(const AVPacket* packet)
{
    AVPacketPtr node(ff::av_packet_alloc());
    if (!node)
        return -1;
    if (IsFlushPacket(packet)) {
        // No buffer of its own: freeing the node never touches the text.
        InitFlushPacket(*node, FlushGeneration(packet), FlushTarget_us(packet));
    } else if (ff::av_packet_ref(node.get(), packet) < 0) {
        return -1;
    }
    // This is computed before the push moves node away. Get subtracts the same sum, so a marker of
    // size 0 still counts PacketOverhead.
    const int size = node->size + PacketOverhead;
    {
        std::lock_guard lock(mutex_);
        packets_.push_back(std::move(node));
        ++count_;
        size_ += size;
    }
    cond_.notify_all();
    return 0;
}

int TPacketQueue::Get(AVPacket* packet, bool block)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (abortRequest_)
            return -1;
        if (!packets_.empty()) {
            AVPacketPtr node = std::move(packets_.front());
            packets_.pop_front();
            --count_;
            size_ -= node->size + PacketOverhead;
            // The caller's old packet is released and the notice is sent after unlocking, which
            // keeps both out of the critical section.
            lock.unlock();
            ff::av_packet_unref(packet);
            ff::av_packet_move_ref(packet, node.get());
            if (takenNotice_ != nullptr)
                takenNotice_->Notify();
            return 1;
        }
        if (!block)
            return 0;
        cond_.wait(lock);
    }
}

void TPacketQueue::Flush()
{
    // The packets are freed outside the lock.
    std::deque<AVPacketPtr> packets;
    {
        std::lock_guard lock(mutex_);
        packets.swap(packets_);
        count_ = 0;
        size_ = 0;
    }
}

void TPacketQueue::Abort()
{
    {
        std::lock_guard lock(mutex_);
        abortRequest_ = true;
    }
    cond_.notify_all();
}

int TPacketQueue::Count() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

int TPacketQueue::Size() const
{
    std::lock_guard lock(mutex_);
    return size_;
}

bool TPacketQueue::Aborted() const
{
    std::lock_guard lock(mutex_);
    return abortRequest_;
}

}  // namespace tessaro
