// Reads back a counted clip (tests/support/MakeTimingMedia.cpp) or a
// conversion of one: every picture upright (by the stream's display matrix)
// as an 8-bit luma plane with its time and the number it carries, and the
// times where the sound's beeps begin. Through the engine's bound libraries.
// Header-only.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FrameCounter.h"
#include "engine/codec/FFmpegPtr.h"
#include "engine/io/FormatIO.h"

namespace tessaro::test {

struct TCountedPicture {
    double Time = 0;  // seconds, on the file's clock
    int Number = -1;  // -1: unreadable
    std::vector<uint8_t> Luma;  // upright, Width x Height, rows packed
};

struct TCountedReading {
    bool Opened = false;
    int Width = 0, Height = 0;  // upright
    double FrameRate = 0;       // the stream's average
    double VideoStart = 0;      // seconds, first picture's time
    std::vector<TCountedPicture> Pictures;  // in presentation order
    std::vector<double> BeepTimes;          // seconds
    // The beeps on the clock of a player that plays every decoded sample
    // one after another from the first sound's time.
    std::vector<double> PlayedBeepTimes;
    // The number of the picture on screen at Time (the last one that began
    // at or before it), -2 before the first.
    int NumberAt(double time) const
    {
        int number = -2;
        for (const TCountedPicture& p : Pictures)
            if (p.Time <= time + 1e-6)
                number = p.Number;
        return number;
    }
    // When the first picture carrying Number begins; -1 when none does.
    double StartOf(int number) const
    {
        for (const TCountedPicture& p : Pictures)
            if (p.Number == number)
                return p.Time;
        return -1;
    }
};

namespace counted_detail {

inline double FirstSample(const AVFrame* f, int i)
{
    switch (f->format) {
    case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(f->extended_data[0])[i];
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(f->data[0])[i * f->ch_layout.nb_channels];
    case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(f->extended_data[0])[i] / 32768.0;
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(f->data[0])[i * f->ch_layout.nb_channels] / 32768.0;
    case AV_SAMPLE_FMT_S32P: return reinterpret_cast<const int32_t*>(f->extended_data[0])[i] / 2147483648.0;
    default: return 0;
    }
}

// Degrees clockwise a player turns the stored picture.
inline int ClockwiseTurn(AVStream* st)
{
    size_t size = 0;
    const uint8_t* matrix = ff::av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double angle = -ff::av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(angle))
        return 0;
    return ((static_cast<int>(std::lround(angle / 90)) % 4 + 4) % 4) * 90;
}

}  // namespace counted_detail

// How far the sound has moved against the pictures from Source to Output
// at a beep: the beep's move minus the move of the picture on screen at it
// in the output (seconds; 0 when the output keeps the source's offset).
inline double SoundDrift(const TCountedReading& source, double sourceBeep, const TCountedReading& output,
                         double outputBeep)
{
    const int number = output.NumberAt(outputBeep);
    const double inOutput = output.StartOf(number), inSource = source.StartOf(number);
    if (number < 0 || inOutput < 0 || inSource < 0)
        return 1e9;
    return (outputBeep - sourceBeep) - (inOutput - inSource);
}

// The number a slot of a constant-rate output of Rate shows when Source's
// pictures begin Join seconds into it: a picture from s to e fills the
// slots round(s) to round(e). -1 before the first.
inline int NumberInSlot(const TCountedReading& source, int slot, double rate, double join)
{
    int shown = -1;
    for (const TCountedPicture& p : source.Pictures) {
        if (std::floor((join + p.Time - source.VideoStart) * rate + 0.5) > slot)
            break;
        shown = p.Number;
    }
    return shown;
}

// The engine's libraries must be bound (the converter set). With KeepLuma
// the pictures keep their planes (for comparing them).
inline TCountedReading ReadCounted(const std::string& path, bool keepLuma = false)
{
    TCountedReading r;
    AVFormatContext* opened = nullptr;
    if (OpenInputFile(&opened, path, nullptr, nullptr) < 0)
        return r;
    AVFormatContextInputPtr ic(opened);
    if (ff::avformat_find_stream_info(ic.get(), nullptr) < 0)
        return r;
    r.Opened = true;
    const int video = ff::av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = ff::av_find_best_stream(ic.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    std::vector<AVCodecContextPtr> decoders(ic->nb_streams);
    for (int index : {video, audio}) {
        if (index < 0)
            continue;
        AVStream* st = ic->streams[index];
        const AVCodec* codec = ff::avcodec_find_decoder(st->codecpar->codec_id);
        decoders[index].reset(ff::avcodec_alloc_context3(codec));
        ff::avcodec_parameters_to_context(decoders[index].get(), st->codecpar);
        decoders[index]->pkt_timebase = st->time_base;
        if (!codec || ff::avcodec_open2(decoders[index].get(), codec, nullptr) < 0)
            decoders[index].reset();
    }
    int turn = 0;
    if (video >= 0) {
        AVStream* st = ic->streams[video];
        turn = counted_detail::ClockwiseTurn(st);
        r.FrameRate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? av_q2d(st->avg_frame_rate) : 0;
    }
    double lastLoud = -1;
    double playedStart = -1;
    int64_t played = 0;  // samples decoded before this frame
    AVPacketPtr packet(ff::av_packet_alloc());
    AVFramePtr frame(ff::av_frame_alloc());
    auto picture = [&](const AVFrame* f, double t) {
        const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
        const int shift = desc ? desc->comp[0].depth - 8 : 0;
        const bool sideways = turn == 90 || turn == 270;
        const int w = sideways ? f->height : f->width, h = sideways ? f->width : f->height;
        r.Width = w;
        r.Height = h;
        std::vector<uint8_t> luma(static_cast<size_t>(w) * h);
        for (int v = 0; v < h; ++v)
            for (int u = 0; u < w; ++u) {
                int x = u, y = v;
                switch (turn) {
                case 90: x = v; y = f->height - 1 - u; break;
                case 180: x = f->width - 1 - u; y = f->height - 1 - v; break;
                case 270: x = f->width - 1 - v; y = u; break;
                default: break;
                }
                const uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
                luma[static_cast<size_t>(v) * w + u] =
                    shift > 0 ? static_cast<uint8_t>(reinterpret_cast<const uint16_t*>(row)[x] >> shift) : row[x];
            }
        TCountedPicture p;
        p.Time = t;
        p.Number = ReadCounter(luma.data(), w, w, h);
        if (keepLuma)
            p.Luma = std::move(luma);
        r.Pictures.push_back(std::move(p));
    };
    auto sound = [&](const AVFrame* f, double t) {
        if (playedStart < 0)
            playedStart = t;
        for (int i = 0; i < f->nb_samples; ++i) {
            const double at = t + static_cast<double>(i) / f->sample_rate;
            if (std::fabs(counted_detail::FirstSample(f, i)) > 0.25) {
                if (lastLoud < 0 || at - lastLoud > 0.3) {
                    r.BeepTimes.push_back(at);
                    r.PlayedBeepTimes.push_back(playedStart + static_cast<double>(played + i) / f->sample_rate);
                }
                lastLoud = at;
            }
        }
        played += f->nb_samples;
    };
    auto receive = [&](int index) {
        AVCodecContext* dec = decoders[index].get();
        while (ff::avcodec_receive_frame(dec, frame.get()) >= 0) {
            const double t = frame->best_effort_timestamp == AV_NOPTS_VALUE
                                 ? 0
                                 : frame->best_effort_timestamp * av_q2d(ic->streams[index]->time_base);
            if (index == video)
                picture(frame.get(), t);
            else
                sound(frame.get(), t);
            ff::av_frame_unref(frame.get());
        }
    };
    while (ff::av_read_frame(ic.get(), packet.get()) >= 0) {
        const int index = packet->stream_index;
        if ((index == video || index == audio) && decoders[index]) {
            ff::avcodec_send_packet(decoders[index].get(), packet.get());
            receive(index);
        }
        ff::av_packet_unref(packet.get());
    }
    for (int index : {video, audio})
        if (index >= 0 && decoders[index]) {
            ff::avcodec_send_packet(decoders[index].get(), nullptr);
            receive(index);
        }
    if (!r.Pictures.empty())
        r.VideoStart = r.Pictures.front().Time;
    return r;
}

}  // namespace tessaro::test
