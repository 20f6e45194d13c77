// Decoding of input packets and the hand-over of frames (or, for stream
// copies, of the packets themselves) to the output streams fed by them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine/codec/MediaBounds.h"
#include "engine/codec/TimeStamps.h"
#include "engine/transcode/pipeline/Transcoder.h"

namespace tessaro {
namespace {


// Samples v become (v × volume + 128) >> 8, clamped to 16 bits.
void ApplyVolume(uint8_t* data, int bytes, int volume)
{
    auto* samples = reinterpret_cast<int16_t*>(data);
    const int count = bytes / 2;
    for (int i = 0; i < count; ++i) {
        // Samples are read in native byte order, and an odd last byte is left alone. At volume 256
        // a sample is unchanged; at 512 the sample 20000 becomes (10240000 + 128) >> 8 = 40000,
        // which clamps to 32767.
        int v = (samples[i] * volume + 128) >> 8;
        samples[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
}

// Takes the packet duration when the frame has one. Otherwise it tries the average rate, the real
// base rate and then the decoder's rate, and returns 0 when none is valid. At 30000/1001 with
// repeat_pict 0 this gives 1001000000 / 30000 rounded to 33367 µs; repeat_pict 1 doubles the
// ticks.
int64_t VideoFrameDurationUs(const TInputStream& ist, const AVFrame* frame)
{
    const AVRational tb = ist.Stream->time_base;
    if (frame && frame->pkt_duration > 0)
        return ToMicroseconds(frame->pkt_duration, tb);
    AVRational rate = ist.Stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = ist.Stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = ist.Decoder ? ist.Decoder->framerate : AVRational{0, 1};
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    int ticks = 1 + (frame ? frame->repeat_pict : 0);
    return ff::av_rescale(1000000LL * ticks, rate.den, rate.num);
}

}  // namespace

// Takes one input packet, or null to drain the decoder, and returns 0 or -1. It updates the
// stream's clocks, copies the packet to copy outputs, and for decoded streams either sends
// subtitles out directly or passes each audio or video frame to HandleDecodedFrame.
int TTranscoder::OutputPacket(TInputStream& ist, int istIndex, const AVPacket* packet, TPacketUse use)
{
    // The first call seeds the predicted time from Pts so the advances below have a base.
    if (ist.NextPts == NoPtsValue)
        ist.NextPts = ist.Pts;
    const AVRational tb = ist.Stream->time_base;
    if (packet && packet->dts != AV_NOPTS_VALUE) {
        // A packet's dts resets both clocks, converted to microseconds and moved by the stream's
        // offset.
        ist.Pts = ist.NextPts = ToMicroseconds(packet->dts, tb) + ist.OffsetRest_us;
    }
    const AVMediaType type = ist.Stream->codecpar->codec_type;

    // Stream copies see every packet once, before its frames are decoded.
    if (packet && use == TPacketUse::puDecodeAndCopy) {
        // Copying runs only when some output fed by this input needs no encoding, and only from
        // StartTime on; a StartTime of 0 means no start cut.
        bool anyCopy = false;
        for (auto& ost : ost_)
            if (ost->SourceIndex == istIndex && !ost->EncodingNeeded)
                anyCopy = true;
        if (anyCopy && (job_.StartTime == 0 || ist.Pts >= job_.StartTime))
            CopyPacket(ist, packet);
    }

    // Undecoded streams only move NextPts on by one frame's estimated length. A null packet has
    // nothing to drain.
    if (!ist.DecodingNeeded) {
        if (!packet)
            return 0;
        if (type == AVMEDIA_TYPE_AUDIO) {
            const AVCodecParameters* par = ist.Stream->codecpar;
            // For example, 1024 samples at 48000 Hz add 1000000 × 1024 / 48000 = 21333 µs, using
            // integer division.
            if (par->frame_size > 0 && par->sample_rate > 0)
                ist.NextPts += 1000000LL * par->frame_size / par->sample_rate;
            else if (packet->duration > 0)
                ist.NextPts += ToMicroseconds(packet->duration, tb);
        } else if (type == AVMEDIA_TYPE_VIDEO) {
            if (packet->duration > 0)
                ist.NextPts += ToMicroseconds(packet->duration, tb);
            else
                ist.NextPts += VideoFrameDurationUs(ist, nullptr);
        }
        return 0;
    }

    if (type == AVMEDIA_TYPE_SUBTITLE) {
        if (!packet)
            return 0;
        AVSubtitle subtitle{};
        int got = 0;
        // avcodec_decode_subtitle2 takes a non-const packet.
        AVPacket* working = const_cast<AVPacket*>(packet);
        if (ff::avcodec_decode_subtitle2(ist.Decoder, &subtitle, &got, working) < 0)
            return -1;
        if (got) {
            // Subtitles before StartTime are decoded but not sent anywhere; the decoded subtitle
            // is freed only when one was produced.
            if (job_.StartTime == 0 || ist.Pts >= job_.StartTime) {
                for (auto& ost : ost_)
                    if (ost->SourceIndex == istIndex && ost->EncodingNeeded)
                        DoSubtitleOut(*ost, packet->pts, &subtitle, ist);
            }
            ff::avsubtitle_free(&subtitle);
        }
        return 0;
    }
    if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO)
        return -1;

    // A null packet puts the decoder into draining and is not counted.
    if (packet)
        ++ist.PacketsDecoded;
    int result = ff::avcodec_send_packet(ist.Decoder, packet);
    // EOF and EAGAIN are not failures here, and the receive loop below still runs.
    if (result < 0 && result != AVERROR_EOF && result != AVERROR(EAGAIN))
        return -1;
    int frames = 0;
    // Receives until the decoder wants more input (EAGAIN) or is fully drained (EOF).
    for (;;) {
        result = ff::avcodec_receive_frame(ist.Decoder, decodedFrame_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0)
            return -1;
        ++frames;
        ++ist.FramesDecoded;
        // Fires on the second frame from one audio packet: once per stream at Verbose 1, and every
        // time at Verbose 2 or more.
        if (packet && type == AVMEDIA_TYPE_AUDIO && frames == 2 &&
            ((!ist.ShowedMultiPacketWarning && job_.Verbose > 0) || job_.Verbose > 1)) {
            Log(llError, "Multiple frames in a packet from stream %d", packet->stream_index);
            ist.ShowedMultiPacketWarning = 1;
        }
        HandleDecodedFrame(ist, decodedFrame_.get());
        // HandleDecodedFrame has normally moved the reference out already; the unref makes sure
        // the shared frame is empty for the next receive.
        ff::av_frame_unref(decodedFrame_.get());
    }
    return 0;
}

// Stamps the frame with Pts, from its best-effort timestamp or else the predicted NextPts, and
// predicts the next time. It then drops frames at or past the recording end, checks picture hold
// times, and hands a TStageFrame with its own frame reference to the stream's stage.
void TTranscoder::HandleDecodedFrame(TInputStream& ist, AVFrame* frame)
{
    const AVRational tb = ist.Stream->time_base;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        ist.Pts = ToMicroseconds(frame->best_effort_timestamp, tb) + ist.OffsetRest_us;
    else
        ist.Pts = ist.NextPts;
    TStageFrame item;
    const bool video = ist.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (video)
        ist.NextPts = ist.Pts + VideoFrameDurationUs(ist, frame);
    // Decoded on past the end for the pictures before it: what lies at or
    // past the end goes nowhere, and the first picture there tells that
    // every picture before it is out.
    if (ist.Pts >= RecordingEnd()) {
        if (video)
            ist.IsPastRecordingTime = 1;
        return;
    }
    if (video) {
        // The picture's length is NextPts − Pts, taken from VideoFrameDurationUs.
        CheckPictureTimes(ist, ist.NextPts - ist.Pts);
        ist.Quality = static_cast<float>(frame->quality);
        item.HookFrameNumber = ++hookFrameNumber_;
    } else {
        // The frame's rate wins over the decoder's. For example, 1152 samples at 44100 Hz put
        // NextPts 26122 µs after Pts.
        const int rate = frame->sample_rate > 0 ? frame->sample_rate : ist.Decoder->sample_rate;
        // A frame's own header may claim a rate the stream's did not.
        if (rate != 0 && !SampleRateConvertible(rate))
            RefuseInputStream(ist, SampleRateRefusal(rate, false));
        if (rate > 0)
            ist.NextPts = ist.Pts + 1000000LL * frame->nb_samples / rate;
    }
    if (job_.RateEmu) {
        // Rate emulation sleeps until the wall clock, measured from the stream's start, reaches
        // the frame's time, but only when it is ahead by more than 1000 µs.
        int64_t now = ff::av_gettime() - ist.Start;
        if (ist.Pts - now > 1000)
            std::this_thread::sleep_for(std::chrono::microseconds(ist.Pts - now));
    }
    item.Pts = ist.Pts;
    // NextPts can fall behind Pts when timestamps jump back, so the duration is floored at 0.
    item.DurationUs = std::max<int64_t>(ist.NextPts - ist.Pts, 0);
    item.Quality = ist.Quality;
    // Frames before StartTime still go through the stage (video is still turned and pre-processed)
    // but are not output.
    item.Output = job_.StartTime == 0 || ist.Pts >= job_.StartTime;
    if (hasForeignSync_) {
        // The sync sources' times are taken now, at decode time, because the stage may run the
        // frame later.
        item.SyncPts.resize(ost_.size());
        for (size_t n = 0; n < ost_.size(); ++n)
            item.SyncPts[n] = ost_[n]->SyncIst ? ost_[n]->SyncIst->Pts : 0;
    }
    // The stage gets its own reference: the decoder reuses decodedFrame_.
    item.Frame.reset(ff::av_frame_alloc());
    if (!item.Frame)
        Fail("av_mallocz fail");
    // Moving the reference leaves frame empty and gives the stage sole ownership.
    ff::av_frame_move_ref(item.Frame.get(), frame);
    Stage(ist).Submit(std::move(item));
}

// Fails the whole job when one picture would stay on screen longer than LongestPicture_us. The
// hold is the larger of its own length and the gap since the previous picture.
void TTranscoder::CheckPictureTimes(TInputStream& ist, int64_t durationUs)
{
    // How long the picture before stays on screen, and this one by its own length.
    int64_t hold = durationUs;
    if (ist.LastPicturePts != NoPtsValue)
        hold = std::max(hold, ist.Pts - ist.LastPicturePts);
    ist.LastPicturePts = ist.Pts;
    if (hold <= LongestPicture_us)
        return;
    // Rounds to whole days and caps the count so it fits in an int; a 36-hour hold shows as 2
    // days.
    const double days = std::min(std::round(static_cast<double>(hold) / (24.0 * 3600 * 1000000)), 1e9);
    const std::string cause =
        Format("its time stamps are absurd: a picture would stay on screen for %d days", static_cast<int>(days));
    job_.NoteFailureCause(TFailureKind::fkInput, cause);
    // Nothing of such a conversion is worth keeping.
    for (int i = 0; i < job_.OutputFileCount(); ++i)
        OutputFile(i).Cut = true;
    Fail(Format("%s: %s", job_.InputFiles[ist.FileIndex]->FileName, cause));
}

TFrameStage& TTranscoder::Stage(TInputStream& ist)
{
    // Stages are made on first use, one per input stream at TableIndex.
    auto& stage = stages_[ist.TableIndex];
    if (!stage) {
        // Video queues a few pictures (each holds a decoder buffer) and always
        // has scaling and encoding to overlap with decoding; sound blocks are
        // small and many, and their stage moves to a thread only when its
        // encoder and the decoding side both cost enough to be worth it.
        const bool video = ist.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        const TStageMode mode =
            !pipelined_ ? TStageMode::smInline : video ? TStageMode::smThreaded : TStageMode::smMeasured;
        TInputStream* stream = &ist;
        // The stage keeps a pointer to the stream, so the stream must outlive the stage until
        // CloseStages.
        stage = std::make_unique<TFrameStage>([this, stream](TStageFrame& item) { HandleStageFrame(*stream, item); },
                                              mode, video ? 3 : 8);
        if (video && hookStaged_)
            hookStages_[ist.TableIndex] = MakeHookStage(ist, *stage);
    }
    const auto& hook = hookStages_[ist.TableIndex];
    // When there is a hook stage, frames go to it first and it passes them on to the plain stage.
    return hook ? *hook : *stage;
}

void TTranscoder::WaitStages()
{
    // A hook stage hands its frames on to its output stage: it goes first.
    for (auto& stage : hookStages_)
        if (stage)
            stage->Wait();
    for (auto& stage : stages_)
        if (stage)
            stage->Wait();
}

void TTranscoder::CloseStages()
{
    for (auto& stage : hookStages_)
        if (stage)
            stage->Close();
    // Hook stages close first because they feed the output stages.
    hookStages_.clear();
    for (auto& stage : stages_)
        if (stage)
            stage->Close();
    stages_.clear();
}

// The output side of one decoded frame; runs in the stream's stage.
void TTranscoder::HandleStageFrame(TInputStream& ist, TStageFrame& item)
{
    AVFrame* frame = item.Frame.get();
    // These fields carry the frame's timing to the output functions, which read them from the
    // stream.
    ist.FramePts = item.Pts;
    ist.FrameDurationUs = item.DurationUs;
    ist.FrameQuality = item.Quality;
    if (!item.SyncPts.empty())
        for (size_t n = 0; n < ost_.size() && n < item.SyncPts.size(); ++n)
            if (ost_[n]->SourceIndex == ist.TableIndex)
                ost_[n]->SyncPts = item.SyncPts[n];
    if (ist.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        ist.HookFrameNumber = item.HookFrameNumber;
        // A hook stage ahead has turned and pre-processed the picture already.
        if (!item.PreProcessed) {
            // Runs before the Output check, so pictures before StartTime are still turned and
            // pre-processed.
            TurnUpright(ist, frame);
            PreProcessVideoFrame(frame, item.Pts, item.HookFrameNumber);
        }
        if (item.Output)
            OutputVideoFrame(ist, frame);
    } else if (item.Output) {
        OutputAudioFrame(ist, frame);
    }
}

// Serves every encoding output fed by this input. With a filter graph the picture is pushed with
// its reference kept, so the same frame can go to the next output, and every filtered picture
// ready is then encoded.
void TTranscoder::OutputVideoFrame(TInputStream& ist, AVFrame* frame)
{
    const int istIndex = ist.TableIndex;
    const int64_t framePts = ist.FramePts;
    AVFrame* filtered = ist.FilteredFrame.get();
    for (auto& p : ost_) {
        TOutputStream& ost = *p;
        if (ost.SourceIndex != istIndex || !ost.EncodingNeeded)
            continue;
        if (ost.FilterGraph) {
            frame->pts = framePts;
            AdaptFilterGraph(ost, ist, frame);
            if (ff::av_buffersrc_add_frame_flags(ost.InputVideoFilter, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
                continue;
            while (GetFilteredVideoFrame(ost, filtered) == 1) {
                if (filtered->sample_aspect_ratio.num != 0)
                    ost.Encoder->sample_aspect_ratio = filtered->sample_aspect_ratio;
                int size = DoVideoOut(ost, filtered, ist);
                if (!job_.VStatsFileName.empty() && size > 0)
                    DoVideoStats(ost, size);
                ff::av_frame_unref(filtered);
            }
            // FramePts is reset to the decoded picture's time before the next output is served.
            ist.FramePts = framePts;
        } else {
            int size = DoVideoOut(ost, frame, ist);
            if (!job_.VStatsFileName.empty() && size > 0)
                DoVideoStats(ost, size);
        }
    }
}

// Turns a decoded audio block into interleaved S16 in ist.Samples, applies the volume, and gives
// the same buffer to each encoding output. Blocks with no channels, rate or samples are dropped.
void TTranscoder::OutputAudioFrame(TInputStream& ist, AVFrame* frame)
{
    const int istIndex = ist.TableIndex;
    const int channels = frame->ch_layout.nb_channels;
    const int rate = frame->sample_rate;
    if (channels <= 0 || rate <= 0 || frame->nb_samples <= 0)
        return;
    // Every decoded block becomes interleaved signed 16-bit samples first:
    // the volume rule and the synchronisation work on that form.
    const int bytes = frame->nb_samples * channels * 2;
    if (static_cast<int>(ist.Samples.size()) < std::max(bytes, 192000))
        ist.Samples.resize(std::max(bytes, 192000));
    const AVSampleFormat format = static_cast<AVSampleFormat>(frame->format);
    int outSamples = frame->nb_samples;
    if (format == AV_SAMPLE_FMT_S16) {
        std::memcpy(ist.Samples.data(), frame->extended_data[0], bytes);
    } else {
        // The converter is rebuilt whenever the format, rate or channel count changes. Input and
        // output rates are equal, so the sample count stays the same.
        if (!ist.ToS16 || ist.ToS16Format != format || ist.ToS16Rate != rate || ist.ToS16Channels != channels) {
            AVChannelLayout layout{};
            ff::av_channel_layout_default(&layout, channels);
            const AVChannelLayout* in =
                frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ? &layout : &frame->ch_layout;
            SwrContextPtr swr = AllocResampler(in, AV_SAMPLE_FMT_S16, rate, in, format, rate);
            ff::av_channel_layout_uninit(&layout);
            if (!swr || ff::swr_init(swr.get()) < 0)
                Fail(Format("Cannot convert %s sample format to %s sample format",
                            ff::av_get_sample_fmt_name(format), "s16"));
            ist.ToS16 = std::move(swr);
            ist.ToS16Format = format;
            ist.ToS16Rate = rate;
            ist.ToS16Channels = channels;
        }
        uint8_t* out[1] = {ist.Samples.data()};
        outSamples = ff::swr_convert(ist.ToS16.get(), out, frame->nb_samples,
                                     const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (outSamples < 0)
            Fail("av_audio_convert() failed");
    }
    // The size uses the samples actually converted.
    const int size = outSamples * channels * 2;
    if (job_.AudioVolume != 256)
        ApplyVolume(ist.Samples.data(), size, job_.AudioVolume);
    for (auto& p : ost_) {
        TOutputStream& ost = *p;
        if (ost.SourceIndex == istIndex && ost.EncodingNeeded)
            DoAudioOut(ost, ist.Samples.data(), size, ist, rate, channels);
    }
}

// Writes one input packet to every copy output fed by this input, rescaled to the output's time
// base and shifted back by StartTime. Packets before an output's first key packet are skipped
// unless CopyInitialNonKeyframes is set.
void TTranscoder::CopyPacket(TInputStream& ist, const AVPacket* packet)
{
    const int istIndex = ist.TableIndex;
    const AVRational itb = ist.Stream->time_base;
    for (auto& p : ost_) {
        TOutputStream& ost = *p;
        if (ost.SourceIndex != istIndex || ost.EncodingNeeded)
            continue;
        const AVRational otb = ost.Stream->time_base;
        const int64_t start = FromMicroseconds(job_.StartTime, otb);
        // FrameNumber counts the packets written, so this test only matters until the first packet
        // is written.
        if (ost.FrameNumber == 0 && !(packet->flags & AV_PKT_FLAG_KEY) && !job_.CopyInitialNonKeyframes)
            continue;
        const AVMediaType type = ost.Stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO) {
            job_.AudioSize += packet->size;
        } else if (type == AVMEDIA_TYPE_VIDEO) {
            job_.VideoSize += packet->size;
            ost.SyncOpts += 1;
        }
        // The output packet shares the input's bytes (reference counted).
        AVPacket* out = encodedPacket_.get();
        if (ff::av_packet_ref(out, packet) < 0)
            Fail("av_mallocz fail");
        out->stream_index = ost.Stream->index;
        // For example, pts 180000 at 1/90000 becomes 2000 at 1/1000; with a 1-second StartTime
        // (start 1000) the written pts is 1000.
        out->pts = packet->pts != AV_NOPTS_VALUE ? ff::av_rescale_q(packet->pts, itb, otb) - start : AV_NOPTS_VALUE;
        out->dts = (packet->dts != AV_NOPTS_VALUE ? ff::av_rescale_q(packet->dts, itb, otb)
                                                   : FromMicroseconds(ist.Pts, otb)) -
                   start;
        out->duration = ff::av_rescale_q(packet->duration, itb, otb);
        out->pos = -1;
        WriteFrame(*ost.Shared, out);
        // Unreffing leaves the shared packet empty for the next output.
        ff::av_packet_unref(out);
        ost.FrameNumber += 1;
    }
}

// Drains the audio resamplers first so their samples reach the FIFOs, then drains each encoder.
// The Shared flag stops an encoder shared by several outputs from being drained twice.
void TTranscoder::FlushAllEncoders()
{
    // What the resamplers still hold goes into the FIFOs before the last frames.
    for (auto& p : ost_)
        if (p->EncodingNeeded && p->Encoder->codec_type == AVMEDIA_TYPE_AUDIO)
            FlushResampler(*p);
    for (int n = 0; n < static_cast<int>(ost_.size()); ++n) {
        TOutputStream& ost = *ost_[n];
        if (!ost.EncodingNeeded || ost.Shared->EncoderFlushed)
            continue;
        ost.Shared->EncoderFlushed = true;
        FlushEncoder(ost);
    }
}

void TTranscoder::FlushEncoder(TOutputStream& ost)
{
    AVCodecContext* enc = ost.Encoder;
    switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        // The remaining FIFO samples are encoded with the final flag set before the null frame
        // starts draining; a refused null frame ends the flush silently.
        EncodeAudioFifo(ost, true);
        if (ff::avcodec_send_frame(enc, nullptr) < 0)
            return;
        ReceiveAudioPackets(ost);
        break;
    case AVMEDIA_TYPE_VIDEO: {
        if (ff::avcodec_send_frame(enc, nullptr) < 0)
            return;
        int size = 0;
        ReceiveVideoPackets(ost, size);
        break;
    }
    default:
        break;
    }
}

}  // namespace tessaro
