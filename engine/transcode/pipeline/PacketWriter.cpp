// The common packet writer of all output streams: the stream's bitstream
// filters, the dts order the muxers need, the stream's own clock, and the
// interleaved write.
#include <cstring>

#include "engine/transcode/pipeline/Transcoder.h"

namespace tessaro {

void TTranscoder::InitBitstreamFilters(TOutputShared& shared)
{
    // Runs once per shared output, and not at all without Setup.
    if (shared.BsfReady || !shared.Setup)
        return;
    shared.BsfReady = true;
    auto& chain = shared.Setup->BitstreamFilters;
    const AVCodecParameters* par = shared.Stream->codecpar;
    AVRational tb = shared.Stream->time_base;
    for (auto& bsf : chain) {
        if (ff::avcodec_parameters_copy(bsf->par_in, par) < 0)
            Fail("av_mallocz fail");
        bsf->time_base_in = tb;
        if (ff::av_bsf_init(bsf.get()) < 0)
            Fail(OpenErrorText(Format("%s failed for stream %d, codec %s", bsf->filter->name,
                                          shared.Stream->index,
                                          shared.Encoder && shared.Encoder->codec ? shared.Encoder->codec->name
                                                                                  : "copy"),
                                   AVERROR(EINVAL)));
        // Each filter's input takes the previous filter's output parameters and time base.
        par = bsf->par_out;
        tb = bsf->time_base_out;
    }
    if (!chain.empty())
        ff::avcodec_parameters_copy(shared.Stream->codecpar, par);
}

// Reads the encoder's quality side data: a 4-byte quality, the picture type at byte 4, an error
// count at byte 5, and 8-byte error values from byte 8. An entry is read only when the data covers
// it; with size 24 and count 2, offsets 8 and 16 are both read.
void TTranscoder::NoteCodedFrame(TOutputShared& shared, const AVPacket* packet)
{
    size_t size = 0;
    const uint8_t* stats = ff::av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
    if (!stats || size < 5)
        return;
    // Signed: libx264's last packets carry a negative value (reported as -1).
    int32_t quality;
    // memcpy avoids an unaligned read and keeps native byte order.
    std::memcpy(&quality, stats, 4);
    shared.LastQuality = static_cast<float>(quality);
    shared.LastPictType = stats[4];
    const int errors = size >= 6 ? stats[5] : 0;
    shared.HasLastError = false;
    for (int i = 0; i < 4; ++i) {
        shared.LastError[i] = 0;
        if (i < errors && size >= static_cast<size_t>(8 + 8 * (i + 1))) {
            uint64_t error;
            std::memcpy(&error, stats + 8 + 8 * i, 8);
            shared.LastError[i] = error;
            shared.HasLastError = true;
        }
    }
}

void TTranscoder::WriteFrame(TOutputShared& shared, AVPacket* packet)
{
    // Stages and the job's thread share the muxers; the muxer's own
    // interleaving puts the streams in dts order.
    std::lock_guard lock(writeLock_);
    // Without filters the packet goes straight to the muxer.
    if (!shared.Setup || shared.Setup->BitstreamFilters.empty()) {
        WriteMuxerPacket(shared, packet);
        return;
    }
    auto& chain = shared.Setup->BitstreamFilters;
    // Each filter may answer none, one or several packets for one it takes.
    std::vector<AVPacketPtr> pending;
    pending.emplace_back(ff::av_packet_alloc());
    // The caller's packet is moved into the chain and left empty.
    ff::av_packet_move_ref(pending.back().get(), packet);
    for (auto& bsf : chain) {
        std::vector<AVPacketPtr> next;
        for (auto& in : pending) {
            int result = ff::av_bsf_send_packet(bsf.get(), in.get());
            while (result >= 0) {
                AVPacketPtr out(ff::av_packet_alloc());
                result = ff::av_bsf_receive_packet(bsf.get(), out.get());
                if (result >= 0)
                    next.push_back(std::move(out));
            }
            // Any other result is fatal when ExitOnError is set and is logged otherwise; packets
            // already received still go on.
            if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
                std::string text = OpenErrorText(
                    Format("%s failed for stream %d, codec %s", bsf->filter->name, shared.Stream->index,
                           shared.Encoder && shared.Encoder->codec ? shared.Encoder->codec->name : "copy"),
                    result);
                if (job_.ExitOnError)
                    Fail(text);
                Log(llError, text);
            }
        }
        pending = std::move(next);
    }
    for (auto& p : pending) {
        // The filters' output packets get the stream's index set again.
        p->stream_index = shared.Stream->index;
        WriteMuxerPacket(shared, p.get());
    }
}

void TTranscoder::WriteMuxerPacket(TOutputShared& shared, AVPacket* packet)
{
    // Muxers need each stream's dts to grow; joins and B-frame stream copies
    // can repeat or reverse them.
    if (packet->dts != AV_NOPTS_VALUE) {
        // Forces dts to grow strictly: with LastDts 100, a dts of 100 or 90 becomes 101, and a pts
        // below it is raised to match.
        if (shared.LastDts != NoPtsValue && packet->dts <= shared.LastDts)
            packet->dts = shared.LastDts + 1;
        if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts)
            packet->pts = packet->dts;
        shared.LastDts = packet->dts;
    }
    const int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (start != AV_NOPTS_VALUE) {
        // EndTime keeps the largest end seen (start plus a non-negative duration), counted in the
        // stream's time base.
        const int64_t end = start + std::max<int64_t>(packet->duration, 0);
        if (!shared.Written || end > shared.EndTime.load())
            shared.EndTime = end;
        shared.Written = true;
    }
    // Only packets for the first output context add to bytesToMuxer_.
    if (shared.Context == OutputContext(0))
        bytesToMuxer_ += packet->size;
    int result = ff::av_interleaved_write_frame(shared.Context, packet);
    if (result < 0)
        Fail(OpenErrorText("av_interleaved_write_frame()", result));
}

}  // namespace tessaro
