#include "engine/codec/KeyFrameSeek.h"

namespace tessaro {
namespace {

// How far key frames are looked for after a landing.
constexpr int MaxPacketsToKeyFrame = 3000;
constexpr int64_t MaxReadAheadBytes = 64 * 1024 * 1024;
// The first step back when no key frame at or before the target follows the
// landing; it doubles.
constexpr int64_t FirstStepBack_us = 500000;
constexpr int MaxSteps = 8;

int SeekAtOrBefore(AVFormatContext* context, int stream, int64_t time, int flags)
{
    int result = ff::av_seek_frame(context, stream, time, flags | AVSEEK_FLAG_BACKWARD);
    // Before the first key frame some demuxers find nothing backward.
    if (result < 0)
        result = ff::av_seek_frame(context, stream, time, flags & ~AVSEEK_FLAG_BACKWARD);
    return result;
}

enum class TKeyFrameSearch { Found, NoneBeforeTarget, GaveUp, Abandoned };

// Reads on from the landing to the last key frame of the stream at or before
// the target, handing the packets from that key frame on to Sink. It stops at
// the first packet of the stream decoded after the target: no key frame from
// there on is shown before it.
TKeyFrameSearch FindKeyFrame(AVFormatContext* context, int stream, int64_t target, TKeyFrameSink& sink)
{
    bool found = false;
    int64_t bytes = 0;
    for (int read = 0; read < MaxPacketsToKeyFrame && bytes < MaxReadAheadBytes; ++read) {
        if (sink.Abandoned())
            return TKeyFrameSearch::Abandoned;
        AVPacketPtr packet(ff::av_packet_alloc());
        if (!packet || ff::av_read_frame(context, packet.get()) < 0)
            return found ? TKeyFrameSearch::Found : TKeyFrameSearch::NoneBeforeTarget;
        bool past = false;
        if (packet->stream_index == stream) {
            const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if ((packet->flags & AV_PKT_FLAG_KEY) && (time == AV_NOPTS_VALUE || time <= target)) {
                sink.FromKeyFrame();  // a later one is nearer the target
                bytes = 0;
                found = true;
            } else if ((packet->flags & AV_PKT_FLAG_KEY) || (packet->dts != AV_NOPTS_VALUE && packet->dts > target)) {
                past = true;
            }
        }
        if (found) {
            bytes += packet->size;
            sink.Packet(std::move(packet));
        }
        if (past)
            return found ? TKeyFrameSearch::Found : TKeyFrameSearch::NoneBeforeTarget;
    }
    return found ? TKeyFrameSearch::Found : TKeyFrameSearch::GaveUp;
}

class TKeptPackets : public TKeyFrameSink {
public:
    explicit TKeptPackets(std::deque<AVPacketPtr>& kept) : kept_(kept) {}
    void FromKeyFrame() override { kept_.clear(); }
    void Packet(AVPacketPtr packet) override { kept_.push_back(std::move(packet)); }

private:
    std::deque<AVPacketPtr>& kept_;
};

}  // namespace

int SeekToKeyFrame(AVFormatContext* context, int stream, int64_t target, int flags, TKeyFrameSink& sink)
{
    const AVStream* st = context->streams[stream];
    int64_t step = ff::av_rescale_q(FirstStepBack_us, AVRational{1, AV_TIME_BASE}, st->time_base);
    if (step <= 0)
        step = 1;
    // The start time counts presentation times: the first key frame is
    // decoded earlier, so the last try goes a step below it.
    const int64_t lowest = (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0) - step;

    int64_t back = 0;
    for (int attempt = 0; attempt <= MaxSteps; ++attempt) {
        if (sink.Abandoned())
            return AVERROR_EXIT;
        const int64_t time = target - back > lowest ? target - back : lowest;
        int result = SeekAtOrBefore(context, stream, time, flags);
        if (result < 0) {
            if (attempt == 0)
                return result;
            break;
        }
        // Landed behind the last key frame before the target (the search
        // follows packet times, not key frames): further back. A stream
        // without key frames is left as it lands. A search that finds none
        // has handed nothing over.
        const TKeyFrameSearch search = FindKeyFrame(context, stream, target, sink);
        if (search == TKeyFrameSearch::Found)
            return result;
        if (search == TKeyFrameSearch::Abandoned)
            return AVERROR_EXIT;
        if (search == TKeyFrameSearch::GaveUp || time <= lowest)
            break;
        back += step;
        step *= 2;
    }
    if (sink.Abandoned())
        return AVERROR_EXIT;
    return SeekAtOrBefore(context, stream, target, flags);
}

int SeekToKeyFrame(AVFormatContext* context, int stream, int64_t target, int flags,
                   std::deque<AVPacketPtr>& readAhead)
{
    readAhead.clear();
    TKeptPackets kept(readAhead);
    const int result = SeekToKeyFrame(context, stream, target, flags, kept);
    return result;
}

}  // namespace tessaro
