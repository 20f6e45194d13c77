// Reads back what a player shows of a clip's picture stream: its colour
// tags, the colour bars (ColourBars.h) decoded by those tags (an untagged
// stream read as players read it: BT.601 up to 576 lines, BT.709 above,
// limited range unless a JPEG format), and the active picture (what is not
// black bars) of every picture. Decodes through the engine's bound
// libraries. Header-only.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ColourBars.h"
#include "engine/codec/FFmpegPtr.h"

namespace tessaro::test {

struct TShownColours {
    bool Opened = false;
    int Width = 0, Height = 0;
    int PixelFormat = -1;
    AVColorSpace Matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries Primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic Transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorRange Range = AVCOL_RANGE_UNSPECIFIED;
    // The matrix weights and range the picture is shown with.
    double Kr = 0, Kb = 0;
    bool FullRange = false;
    // RGB of each bar patch of the first picture, as shown (8-bit scale, not clamped).
    std::vector<std::array<double, 3>> Patches;
};

// The active picture of one picture: the box of everything brighter than the bars.
struct TActivePicture {
    double Time = 0;  // seconds
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // right and bottom exclusive
    double Aspect(AVRational pixelAspect) const
    {
        const double sar = pixelAspect.num > 0 && pixelAspect.den > 0 ? av_q2d(pixelAspect) : 1.0;
        return Bottom > Top ? (Right - Left) * sar / (Bottom - Top) : 0;
    }
};

struct TActivePictures {
    bool Opened = false;
    int Width = 0, Height = 0;
    AVRational PixelAspect{0, 1};  // the stream's
    std::vector<TActivePicture> Pictures;
};

namespace colour_detail {

struct TDecoded {
    AVFormatContextInputPtr Input;
    AVCodecContextPtr Decoder;
    int Stream = -1;
};

inline bool OpenVideo(const std::string& file, TDecoded& d)
{
    AVFormatContext* ic = nullptr;
    if (ff::avformat_open_input(&ic, file.c_str(), nullptr, nullptr) < 0)
        return false;
    d.Input.reset(ic);
    if (ff::avformat_find_stream_info(ic, nullptr) < 0)
        return false;
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            d.Stream = static_cast<int>(i);
            break;
        }
    if (d.Stream < 0)
        return false;
    const AVCodecParameters* par = ic->streams[d.Stream]->codecpar;
    const AVCodec* codec = ff::avcodec_find_decoder(par->codec_id);
    if (!codec)
        return false;
    d.Decoder.reset(ff::avcodec_alloc_context3(codec));
    ff::avcodec_parameters_to_context(d.Decoder.get(), par);
    d.Decoder->pkt_timebase = ic->streams[d.Stream]->time_base;
    return ff::avcodec_open2(d.Decoder.get(), codec, nullptr) >= 0;
}

// Calls Take(frame) for each decoded picture until it answers false.
template <typename Fn>
void EachPicture(TDecoded& d, Fn take)
{
    AVPacketPtr packet(ff::av_packet_alloc());
    AVFramePtr frame(ff::av_frame_alloc());
    bool more = true;
    auto drain = [&] {
        while (more && ff::avcodec_receive_frame(d.Decoder.get(), frame.get()) >= 0) {
            more = take(frame.get());
            ff::av_frame_unref(frame.get());
        }
    };
    while (more && ff::av_read_frame(d.Input.get(), packet.get()) >= 0) {
        if (packet->stream_index == d.Stream) {
            ff::avcodec_send_packet(d.Decoder.get(), packet.get());
            drain();
        }
        ff::av_packet_unref(packet.get());
    }
    if (more) {
        ff::avcodec_send_packet(d.Decoder.get(), nullptr);
        drain();
    }
}

// Component C of the pixel at (X, Y) on an 8-bit scale (X and Y in the
// component's own samples).
inline double Value(const AVFrame* f, const AVPixFmtDescriptor* desc, int c, int x, int y)
{
    const AVComponentDescriptor& comp = desc->comp[c];
    const uint8_t* at = f->data[comp.plane] + static_cast<ptrdiff_t>(y) * f->linesize[comp.plane] +
                        static_cast<ptrdiff_t>(x) * comp.step + comp.offset;
    if (comp.depth > 8)
        return *reinterpret_cast<const uint16_t*>(at) / static_cast<double>(1 << (comp.depth - 8));
    return *at;
}

// The mean of component C over the window of fractions (X0..X1, Y0..Y1).
inline double Mean(const AVFrame* f, const AVPixFmtDescriptor* desc, int c, double x0, double x1, double y0,
                   double y1)
{
    const bool chroma = (c == 1 || c == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    const int sw = chroma ? desc->log2_chroma_w : 0, sh = chroma ? desc->log2_chroma_h : 0;
    const int w = -((-f->width) >> sw), h = -((-f->height) >> sh);
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
        for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++n)
            sum += Value(f, desc, c, x, y);
    return n ? sum / n : 0;
}

}  // namespace colour_detail

// The bars of the first picture of File as a player shows them.
inline TShownColours ReadShownColours(const std::string& file)
{
    TShownColours shown;
    colour_detail::TDecoded d;
    if (!colour_detail::OpenVideo(file, d))
        return shown;
    const AVCodecParameters* par = d.Input->streams[d.Stream]->codecpar;
    shown.Opened = true;
    shown.Width = par->width;
    shown.Height = par->height;
    shown.Matrix = par->color_space;
    shown.Primaries = par->color_primaries;
    shown.Transfer = par->color_trc;
    shown.Range = par->color_range;
    switch (par->color_space) {
    case AVCOL_SPC_BT709: shown.Kr = kKr709, shown.Kb = kKb709; break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: shown.Kr = kKr601, shown.Kb = kKb601; break;
    case AVCOL_SPC_BT2020_NCL: shown.Kr = 0.2627, shown.Kb = 0.0593; break;
    default:
        shown.Kr = par->height > 576 ? kKr709 : kKr601;
        shown.Kb = par->height > 576 ? kKb709 : kKb601;
    }
    colour_detail::EachPicture(d, [&](const AVFrame* f) {
        shown.PixelFormat = f->format;
        const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
        shown.FullRange = par->color_range == AVCOL_RANGE_JPEG || f->format == AV_PIX_FMT_YUVJ420P;
        for (size_t i = 0; i < ColourBarPatches().size(); ++i) {
            double cx, cy;
            ColourBarCentre(static_cast<int>(i), cx, cy);
            const double dx = 0.1 / 7, dy = 0.05;
            double m[3];
            for (int k = 0; k < 3; ++k)
                m[k] = colour_detail::Mean(f, desc, k, cx - dx, cx + dx, cy - dy, cy + dy);
            std::array<double, 3> rgb{m[0], m[1], m[2]};
            if (!(desc->flags & AV_PIX_FMT_FLAG_RGB))
                YcbcrToRgb(m[0], m[1], m[2], shown.Kr, shown.Kb, shown.FullRange, rgb[0], rgb[1], rgb[2]);
            shown.Patches.push_back(rgb);
        }
        return false;
    });
    return shown;
}

// The active picture of every picture of File (luma above Threshold on an 8-bit scale).
inline TActivePictures ReadActivePictures(const std::string& file, double threshold = 60)
{
    TActivePictures read;
    colour_detail::TDecoded d;
    if (!colour_detail::OpenVideo(file, d))
        return read;
    const AVStream* stream = d.Input->streams[d.Stream];
    read.Opened = true;
    read.Width = stream->codecpar->width;
    read.Height = stream->codecpar->height;
    read.PixelAspect =
        stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio : stream->codecpar->sample_aspect_ratio;
    colour_detail::EachPicture(d, [&](const AVFrame* f) {
        const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
        TActivePicture p;
        p.Time = f->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : f->best_effort_timestamp * av_q2d(stream->time_base);
        p.Left = f->width, p.Top = f->height;
        for (int y = 0; y < f->height; ++y)
            for (int x = 0; x < f->width; ++x)
                if (colour_detail::Value(f, desc, 0, x, y) > threshold) {
                    p.Left = std::min(p.Left, x);
                    p.Right = std::max(p.Right, x + 1);
                    p.Top = std::min(p.Top, y);
                    p.Bottom = std::max(p.Bottom, y + 1);
                }
        read.Pictures.push_back(p);
        return true;
    });
    return read;
}

}  // namespace tessaro::test
