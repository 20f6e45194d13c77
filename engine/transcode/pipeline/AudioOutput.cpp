// The audio path: synchronisation on the signed 16-bit intermediate (drop,
// silence, resampler compensation), conversion to the encoder's format, rate
// and layout, the FIFO of whole encoder frames, and the encoding.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/transcode/pipeline/Transcoder.h"

namespace tessaro {
namespace {

// Drift within this many output samples is ignored; only a larger one leads to dropping, padding
// or compensation.
constexpr int DriftDeadBand = 50;  // samples
// The most the resampler hands over at once, per channel: a block of a
// low-rate input makes up to a few hundred times its length at the output's
// rate, which then needs no buffer of that size.
constexpr int ResampledPieceSamples = 65536;

// True when the encoder takes exactly frame_size samples per frame; such encoders are fed through
// the FIFO, the rest get each resampled piece as its own frame.
bool FrameSizeFixed(const AVCodecContext* enc)
{
    return enc->frame_size > 1 && !(enc->codec && (enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
}

}  // namespace

// Rebuilds the resampler only when the input rate or channel count changes, so buffered samples
// and compensation carry over between blocks. Input is interleaved S16 in the default layout for
// decChannels; output matches the encoder's layout, format and rate.
void TTranscoder::EnsureResampler(TOutputStream& ost, int decRate, int decChannels)
{
    if (ost.Resample && ost.ResampleInRate == decRate && ost.ResampleInChannels == decChannels)
        return;
    AVCodecContext* enc = ost.Encoder;
    if (decChannels != enc->ch_layout.nb_channels)
        ost.AudioResample = 1;
    AVChannelLayout inLayout{};
    ff::av_channel_layout_default(&inLayout, decChannels);
    SwrContextPtr swr =
        AllocResampler(&enc->ch_layout, enc->sample_fmt, enc->sample_rate, &inLayout, AV_SAMPLE_FMT_S16, decRate);
    ff::av_channel_layout_uninit(&inLayout);
    int result = -1;
    if (swr) {
        // The resampler's filter: length 16, 2^10 phases, not linear, cut-off 0.8.
        ff::av_opt_set_int(swr.get(), "filter_size", 16, 0);
        ff::av_opt_set_int(swr.get(), "phase_shift", 10, 0);
        ff::av_opt_set_int(swr.get(), "linear_interp", 0, 0);
        ff::av_opt_set_double(swr.get(), "cutoff", 0.8, 0);
        result = ff::swr_init(swr.get());
    }
    // A failed allocation and a failed swr_init both leave result negative and reach Fail before
    // the old resampler is touched.
    if (result < 0)
        Fail(Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz", decChannels, decRate,
                    enc->ch_layout.nb_channels, enc->sample_rate));
    // A new source (the next file of a join) hands over what the old one
    // still holds; when that raises, the new one's owner frees it.
    if (ost.Resample)
        FlushResampler(ost);
    // Installed only after the flush, so the old resampler's tail reaches the encoder before any
    // sample of the new input.
    ost.Resample = std::move(swr);
    ost.ResampleInRate = decRate;
    ost.ResampleInChannels = decChannels;
}

void TTranscoder::DoAudioOut(TOutputStream& ost, const uint8_t* buf, int size, TInputStream& ist, int decRate,
                             int decChannels)
{
    AVCodecContext* enc = ost.Encoder;
    TOutputShared& shared = *ost.Shared;
    const int encRate = enc->sample_rate;
    // Interleaved S16 takes 2 bytes per channel, so one stereo sample is 4 bytes.
    const int inFrameBytes = 2 * decChannels;
    if (ost.AudioResample && !ost.Resample && ist.ToS16Format != AV_SAMPLE_FMT_NONE && job_.Verbose > 0)
        Log(llVerbose, std::string("Warning, using s16 intermediate sample format for resampling"));
    EnsureResampler(ost, decRate, decChannels);

    double syncIpts = SyncInputTime(ost);
    // Samples waiting in the FIFO count as already produced; the sync below subtracts them from
    // the expected position.
    const int fifoSamples = shared.Fifo ? ff::av_audio_fifo_size(shared.Fifo.get()) : 0;
    // Samples before the start (after a seek on the input) are dropped, as
    // the video path drops its early frames.
    if (ost.SyncIst == &ist && syncIpts < 0) {
        // ceil drops a partial sample as well: syncIpts -0.0101 at 44100 Hz gives 446 samples,
        // 1784 bytes in stereo. A block that lies wholly before the start is discarded.
        int64_t drop = static_cast<int64_t>(std::ceil(-syncIpts * decRate));
        int64_t have = size / inFrameBytes;
        if (drop >= have)
            return;
        buf += drop * inFrameBytes;
        size -= static_cast<int>(drop * inFrameBytes);
        syncIpts = 0;
    }
    ++shared.FramesOffered;
    if (job_.AudioSyncMethod != 0) {
        // Expected output position minus what was produced, in output samples; positive means the
        // output is behind. syncIpts 1.0 at 48000 Hz with SyncOpts 47800 and 100 in the FIFO gives
        // delta 100; at 44100 Hz input idelta is 91.875, truncated to 91 samples, 364 bytes in
        // stereo.
        const double delta = syncIpts * encRate - static_cast<double>(ost.SyncOpts) - fifoSamples;
        const double idelta = delta * decRate / encRate;
        int64_t byteDelta = static_cast<int64_t>(idelta) * inFrameBytes;
        if (std::fabs(delta) > DriftDeadBand) {
            // Hard correction happens at the stream's start or when drift exceeds
            // AudioDriftThreshold seconds; a smaller drift is only stretched away by the resampler
            // when AudioSyncMethod is above 1.
            if (ist.IsStart || std::fabs(delta) > job_.AudioDriftThreshold * encRate) {
                if (byteDelta < 0) {
                    // At most the whole block is dropped; if that empties it, IsStart stays set so
                    // the next block is checked the same way.
                    byteDelta = std::max<int64_t>(byteDelta, -size);
                    buf += -byteDelta;
                    size += static_cast<int>(byteDelta);
                    if (job_.Verbose > 2)
                        Log(llVerbose, "discarding %d audio samples", static_cast<int>(-delta));
                    if (size <= 0)
                        return;
                    ist.IsStart = 0;
                } else {
                    // Silence goes in front in the stream's scratch buffer and buf then points
                    // into it, so InputTmp must stay untouched until this block is converted.
                    ist.InputTmp.resize(byteDelta + size);
                    uint8_t* silence[1] = {ist.InputTmp.data()};
                    ff::av_samples_set_silence(silence, 0, static_cast<int>(byteDelta / inFrameBytes), decChannels,
                                               AV_SAMPLE_FMT_S16);
                    std::memcpy(ist.InputTmp.data() + byteDelta, buf, size);
                    buf = ist.InputTmp.data();
                    size += static_cast<int>(byteDelta);
                    ist.IsStart = 0;
                    if (job_.Verbose > 2)
                        Log(llVerbose, "adding %d audio samples of silence", static_cast<int>(delta));
                }
            } else if (job_.AudioSyncMethod > 1) {
                // The correction is clamped to AudioSyncMethod samples either way and spread over
                // encRate output samples: delta 300 with method 100 gives comp 100.
                int comp = std::clamp(static_cast<int>(delta), -job_.AudioSyncMethod, job_.AudioSyncMethod);
                if (job_.Verbose > 2)
                    Log(llVerbose, "compensating audio timestamp drift:%f compensation:%d in:%d", delta, comp, encRate);
                ff::swr_set_compensation(ost.Resample.get(), comp, encRate);
            }
        }
    } else {
        // With sync off, SyncOpts just follows the input clock, less what the FIFO holds.
        ost.SyncOpts = static_cast<int64_t>(std::nearbyint(syncIpts * encRate)) - fifoSamples;
    }

    const int inSamples = size / inFrameBytes;
    if (inSamples <= 0)
        return;
    const int outMax = ff::swr_get_out_samples(ost.Resample.get(), inSamples);
    if (outMax < 0)
        Fail("Buffer sizes too large in do_audio_out");
    // swr_get_out_samples bounds the output for this input plus what is buffered; the piece is
    // that bound limited to 1..65536.
    const int piece = std::clamp(outMax, 1, ResampledPieceSamples);
    if (!ist.AudioBuf.Reserve(piece, enc->ch_layout.nb_channels, enc->sample_fmt))
        Fail("Out of memory in do_audio_out");
    const uint8_t* in[1] = {buf};
    // In pieces: what one piece leaves of the block waits in the resampler,
    // which the next call (with no new samples) hands on.
    for (int count = inSamples;; count = 0) {
        // The first pass feeds the whole block, later passes feed nothing and drain. A pass that
        // fills the piece may leave more behind, so only a short pass ends the loop.
        const int out = ff::swr_convert(ost.Resample.get(), ist.AudioBuf.Data, piece, in, count);
        if (out < 0) {
            if (job_.ExitOnError)
                Fail("av_audio_convert() failed");
            Log(llError, std::string("av_audio_convert() failed"));
            return;
        }
        if (out > 0)
            TakeResampled(ost, ist.AudioBuf.Data, out);
        if (out < piece)
            return;
    }
}

// Hands converted samples on: fixed-frame encoders through the shared FIFO and whole frames, the
// others as one frame of exactly samples.
void TTranscoder::TakeResampled(TOutputStream& ost, uint8_t** data, int samples)
{
    AVCodecContext* enc = ost.Encoder;
    if (FrameSizeFixed(enc)) {
        if (ff::av_audio_fifo_write(ost.Shared->Fifo.get(), reinterpret_cast<void**>(data), samples) < samples)
            Fail("av_fifo_realloc2() failed");
        EncodeAudioFifo(ost, false);
        return;
    }
    // PCM-like encoders take any number of samples: one packet per piece.
    AVFramePtr frame(ff::av_frame_alloc());
    if (!frame)
        Fail("Out of memory in do_audio_out");
    frame->nb_samples = samples;
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    ff::av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    if (ff::av_frame_get_buffer(frame.get(), 0) < 0)
        Fail("Out of memory in do_audio_out");
    ff::av_samples_copy(frame->extended_data, data, 0, 0, samples, enc->ch_layout.nb_channels, enc->sample_fmt);
    SendAudioFrame(ost, frame.get());
    // SyncOpts counts samples given to the encoder, the position the drift calculation compares
    // against.
    ost.SyncOpts += samples;
}

// Drains what the resampler still delays into the buffer of the input feeding this output. For
// fixed-frame encoders it only fills the FIFO; those samples are encoded by a later
// EncodeAudioFifo call.
void TTranscoder::FlushResampler(TOutputStream& ost)
{
    TSampleBuffer& audioBuf = ist_[ost.SourceIndex]->AudioBuf;
    AVCodecContext* enc = ost.Encoder;
    TOutputShared& shared = *ost.Shared;
    const int channels = enc->ch_layout.nb_channels;
    if (!ost.Resample)
        return;
    // With no input, swr_get_out_samples reports what the resampler still holds; zero or less
    // means nothing to flush.
    const int pending = ff::swr_get_out_samples(ost.Resample.get(), 0);
    if (pending <= 0 || !audioBuf.Reserve(pending, channels, enc->sample_fmt))
        return;
    int out = ff::swr_convert(ost.Resample.get(), audioBuf.Data, pending, nullptr, 0);
    if (out <= 0)
        return;
    if (FrameSizeFixed(enc)) {
        ff::av_audio_fifo_write(shared.Fifo.get(), reinterpret_cast<void**>(audioBuf.Data), out);
        return;
    }
    AVFramePtr frame(ff::av_frame_alloc());
    if (!frame)
        Fail("Out of memory in do_audio_out");
    frame->nb_samples = out;
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    ff::av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    if (ff::av_frame_get_buffer(frame.get(), 0) < 0)
        Fail("Out of memory in do_audio_out");
    ff::av_samples_copy(frame->extended_data, audioBuf.Data, 0, 0, out, channels, enc->sample_fmt);
    SendAudioFrame(ost, frame.get());
    ost.SyncOpts += out;
}

// Sends frames of frame_size samples while the FIFO holds a full one; with last set the rest goes
// too. frame_size 1024 with 2500 waiting gives 1024, 1024, then 452 as a short frame if the
// encoder allows a small last frame, else 1024 with 572 samples of silence.
void TTranscoder::EncodeAudioFifo(TOutputStream& ost, bool last)
{
    AVCodecContext* enc = ost.Encoder;
    TOutputShared& shared = *ost.Shared;
    const int channels = enc->ch_layout.nb_channels;
    if (!FrameSizeFixed(enc) || !shared.Fifo)
        return;
    const int frameSize = enc->frame_size;
    for (;;) {
        const int available = ff::av_audio_fifo_size(shared.Fifo.get());
        if (available <= 0 || (available < frameSize && !last))
            return;
        int samples = std::min(available, frameSize);
        const bool small = samples < frameSize;
        const bool shortAllowed = enc->codec && (enc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        AVFramePtr frame(ff::av_frame_alloc());
        if (!frame)
            Fail("Out of memory in do_audio_out");
        frame->nb_samples = small && shortAllowed ? samples : frameSize;
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        ff::av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        if (ff::av_frame_get_buffer(frame.get(), 0) < 0)
            Fail("frame_bytes invalid.");
        if (ff::av_audio_fifo_read(shared.Fifo.get(), reinterpret_cast<void**>(frame->extended_data), samples) <
            samples)
            Fail("Audio encoding failed");
        if (frame->nb_samples > samples)
            ff::av_samples_set_silence(frame->extended_data, samples, frame->nb_samples - samples, channels,
                                       enc->sample_fmt);
        SendAudioFrame(ost, frame.get());
        ost.SyncOpts += frame->nb_samples;
    }
}

// Time stamps come from a counter apart from SyncOpts: it starts at the first SyncOpts, at least
// 0, and grows by each frame's samples, so drops and padding shift SyncOpts but not the spacing of
// pts.
void TTranscoder::SendAudioFrame(TOutputStream& ost, AVFrame* frame)
{
    TOutputShared& shared = *ost.Shared;
    // The frames' own counter: it starts where the output's sound starts and
    // only grows, so the encoder never sees a time stamp go back.
    if (!shared.AudioPtsStarted) {
        shared.NextAudioPts = std::max<int64_t>(0, ost.SyncOpts);
        shared.AudioPtsStarted = true;
    }
    // The counter is in 1/sample_rate units: at 48000 Hz with a 1/48000 time base it passes
    // through unchanged.
    frame->pts = ff::av_rescale_q(shared.NextAudioPts, AVRational{1, ost.Encoder->sample_rate}, ost.Encoder->time_base);
    shared.NextAudioPts += frame->nb_samples;
    if (ff::avcodec_send_frame(ost.Encoder, frame) < 0)
        Fail("Audio encoding failed");
    ++shared.FramesSent;
    ReceiveAudioPackets(ost);
}

// Takes every packet the encoder has ready; EAGAIN means it needs more input, EOF that it is
// flushed.
void TTranscoder::ReceiveAudioPackets(TOutputStream& ost)
{
    AVCodecContext* enc = ost.Encoder;
    AVPacket* packet = ost.Shared->Packet.get();
    for (;;) {
        int result = ff::avcodec_receive_packet(enc, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result < 0)
            Fail("Audio encoding failed");
        job_.AudioSize += packet->size;
        // Each audio packet is marked as a key frame.
        packet->flags |= AV_PKT_FLAG_KEY;
        // A missing duration comes from frame_size: 1024 samples at 48000 Hz is 1024 in a 1/48000
        // time base.
        if (packet->duration <= 0 && enc->frame_size > 0)
            packet->duration = ff::av_rescale_q(enc->frame_size, AVRational{1, enc->sample_rate}, enc->time_base);
        // Rescaled from the encoder's to the stream's time base before writing; the unref lets the
        // shared packet be reused by the next receive.
        ff::av_packet_rescale_ts(packet, enc->time_base, ost.Stream->time_base);
        packet->stream_index = ost.Stream->index;
        WriteFrame(*ost.Shared, packet);
        ff::av_packet_unref(packet);
    }
}

}  // namespace tessaro
