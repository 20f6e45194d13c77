// Reads back a clip of the clip maker's marked kind (a white flash and a
// 1 kHz beep at every whole second, mid grey with a white square in the top
// left corner of the upright picture), or a conversion of one: what a user
// sees of its picture stream and when its flashes and beeps come. Decodes
// through the engine's bound libraries. Header-only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/codec/FFmpegPtr.h"
#include "engine/io/FormatIO.h"

namespace tessaro::test {

struct TMarkedReading {
    bool Opened = false;
    // The picture stream as stored.
    int Width = 0, Height = 0;
    int PixelFormat = -1;
    int ColorRange = AVCOL_RANGE_UNSPECIFIED;
    AVRational SampleAspect{0, 1};  // the container's, else the stream's
    bool HasDisplayMatrix = false;
    double FrameRate = 0;  // average
    // Seconds on the file's clock where each flash and each beep begins.
    std::vector<double> FlashTimes, BeepTimes;
    // On the first flash: the white (active) area, exclusive right and bottom,
    // its luma, and the luma range of everything outside it (the bars).
    int ActiveLeft = 0, ActiveTop = 0, ActiveRight = 0, ActiveBottom = 0;
    double WhiteLuma = 0;
    int BarLumaMin = 255, BarLumaMax = 0;
    bool HasBars = false;
    // On a picture between flashes: the white square's centre as fractions of
    // the active area (about 0.17, 0.17 when the picture is upright).
    double MarkerX = -1, MarkerY = -1;

    double PixelAspect() const
    {
        return SampleAspect.num > 0 && SampleAspect.den > 0 ? av_q2d(SampleAspect) : 1.0;
    }
    // The active area's shape as shown.
    double ActiveAspect() const
    {
        const int h = ActiveBottom - ActiveTop;
        return h > 0 ? (ActiveRight - ActiveLeft) * PixelAspect() / h : 0;
    }
    // Flash minus beep at each whole second both mark (seconds), in order.
    std::vector<double> FlashToBeep() const
    {
        std::vector<double> offsets;
        for (double flash : FlashTimes) {
            double best = 1e9;
            for (double beep : BeepTimes)
                if (std::fabs(flash - beep) < std::fabs(best))
                    best = flash - beep;
            if (std::fabs(best) < 0.5)
                offsets.push_back(best);
        }
        return offsets;
    }
};

namespace marked_detail {

// Luma of one pixel on an 8-bit scale.
inline int Luma(const AVFrame* f, int depth, int x, int y)
{
    const uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
    if (depth > 8)
        return reinterpret_cast<const uint16_t*>(row)[x] >> (depth - 8);
    return row[x];
}

inline double Sample(const AVFrame* f, int i)
{
    switch (f->format) {
    case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(f->extended_data[0])[i];
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(f->data[0])[i * f->ch_layout.nb_channels];
    case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(f->extended_data[0])[i] / 32768.0;
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(f->data[0])[i * f->ch_layout.nb_channels] / 32768.0;
    case AV_SAMPLE_FMT_S32P: return reinterpret_cast<const int32_t*>(f->extended_data[0])[i] / 2147483648.0;
    case AV_SAMPLE_FMT_S32:
        return reinterpret_cast<const int32_t*>(f->data[0])[i * f->ch_layout.nb_channels] / 2147483648.0;
    default: return 0;
    }
}

class TReader {
public:
    explicit TReader(TMarkedReading& r) : r_(r) {}

    void Picture(const AVFrame* f, double t)
    {
        const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
        const int depth = desc ? desc->comp[0].depth : 8;
        // The middle of the picture lies inside any letterbox, away from the square.
        double sum = 0;
        int count = 0;
        for (int y = f->height * 2 / 5; y < f->height * 3 / 5; ++y)
            for (int x = f->width * 2 / 5; x < f->width * 3 / 5; ++x, ++count)
                sum += Luma(f, depth, x, y);
        const bool flash = count > 0 && sum / count > 200;
        if (flash && !lastFlash_) {
            r_.FlashTimes.push_back(t);
            if (!measured_)
                MeasureFlash(f, depth);
        }
        if (!flash && measured_ && r_.MarkerX < 0)
            MeasureMarker(f, depth);
        lastFlash_ = flash;
    }

    void Sound(const AVFrame* f, double t)
    {
        for (int i = 0; i < f->nb_samples; ++i) {
            const double at = t + static_cast<double>(i) / f->sample_rate;
            if (std::fabs(Sample(f, i)) > 0.25) {
                if (lastLoud_ < 0 || at - lastLoud_ > 0.3)
                    r_.BeepTimes.push_back(at);
                lastLoud_ = at;
            }
        }
    }

private:
    void MeasureFlash(const AVFrame* f, int depth)
    {
        int left = f->width, top = f->height, right = 0, bottom = 0;
        for (int y = 0; y < f->height; ++y)
            for (int x = 0; x < f->width; ++x)
                if (Luma(f, depth, x, y) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
        r_.ActiveLeft = left;
        r_.ActiveTop = top;
        r_.ActiveRight = right;
        r_.ActiveBottom = bottom;
        double white = 0;
        int count = 0;
        for (int y = top + (bottom - top) / 4; y < bottom - (bottom - top) / 4; ++y)
            for (int x = left + (right - left) / 4; x < right - (right - left) / 4; ++x, ++count)
                white += Luma(f, depth, x, y);
        r_.WhiteLuma = count ? white / count : 0;
        // The bars, a few pixels away from the picture's edge (codec ringing).
        constexpr int Margin = 3;
        for (int y = 0; y < f->height; ++y)
            for (int x = 0; x < f->width; ++x) {
                if (x >= left - Margin && x < right + Margin && y >= top - Margin && y < bottom + Margin)
                    continue;
                const int v = Luma(f, depth, x, y);
                r_.BarLumaMin = std::min(r_.BarLumaMin, v);
                r_.BarLumaMax = std::max(r_.BarLumaMax, v);
                r_.HasBars = true;
            }
        measured_ = true;
    }

    void MeasureMarker(const AVFrame* f, int depth)
    {
        double sx = 0, sy = 0;
        int count = 0;
        for (int y = r_.ActiveTop; y < r_.ActiveBottom && y < f->height; ++y)
            for (int x = r_.ActiveLeft; x < r_.ActiveRight && x < f->width; ++x)
                if (Luma(f, depth, x, y) > 200) {
                    sx += x;
                    sy += y;
                    ++count;
                }
        if (count == 0)
            return;
        r_.MarkerX = (sx / count - r_.ActiveLeft) / std::max(1, r_.ActiveRight - r_.ActiveLeft);
        r_.MarkerY = (sy / count - r_.ActiveTop) / std::max(1, r_.ActiveBottom - r_.ActiveTop);
    }

    TMarkedReading& r_;
    bool lastFlash_ = false;
    bool measured_ = false;
    double lastLoud_ = -1;
};

}  // namespace marked_detail

// The engine's libraries must be bound (the converter set).
inline TMarkedReading ReadMarkedClip(const std::string& path)
{
    TMarkedReading r;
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
    if (video >= 0) {
        AVStream* st = ic->streams[video];
        r.Width = st->codecpar->width;
        r.Height = st->codecpar->height;
        r.PixelFormat = st->codecpar->format;
        r.ColorRange = st->codecpar->color_range;
        r.SampleAspect = st->sample_aspect_ratio.num > 0 ? st->sample_aspect_ratio : st->codecpar->sample_aspect_ratio;
        size_t size = 0;
        r.HasDisplayMatrix = ff::av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size) != nullptr;
        r.FrameRate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? av_q2d(st->avg_frame_rate) : 0;
    }
    marked_detail::TReader reader(r);
    AVPacketPtr packet(ff::av_packet_alloc());
    AVFramePtr frame(ff::av_frame_alloc());
    auto receive = [&](int index) {
        AVCodecContext* dec = decoders[index].get();
        while (ff::avcodec_receive_frame(dec, frame.get()) >= 0) {
            const double t = frame->best_effort_timestamp == AV_NOPTS_VALUE
                                 ? 0
                                 : frame->best_effort_timestamp * av_q2d(ic->streams[index]->time_base);
            if (index == video)
                reader.Picture(frame.get(), t);
            else
                reader.Sound(frame.get(), t);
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
    return r;
}

}  // namespace tessaro::test
