// Writes the colour clips into the folder given as the only argument: colour
// bars (ColourBars.h) in the matrices, ranges and transfers cameras, phones,
// broadcasts and screen recorders write, HDR clips made from the SDR bars
// at a 100 cd/m² white, and broadcasts whose picture changes size or shape
// midway. Run once per build; links the installed libraries directly.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ColourBars.h"

namespace {

namespace fs = std::filesystem;
using namespace tessaro::test;

// Turns a negative libav result into an exception carrying the library's error text. main's one
// catch then reports the first failure and exits with 1; results of zero or more pass through
// unused.
void Check(int result, const std::string& what)
{
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {0};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error(what + ": " + text);
    }
}

// The same for allocators and lookups that fail by returning null; the pointer is handed back so
// calls can be wrapped inline.
template <typename T>
T* NotNull(T* p, const std::string& what)
{
    if (p == nullptr)
        throw std::runtime_error(what + " failed");
    return p;
}

// One part of a picture stream: its own encoder (a new sequence, as a
// broadcast's advert brings), its size, pixel aspect and colours.
struct TPart {
    const char* Encoder = "libx264";
    int Width = 320, Height = 240;
    AVRational PixelAspect{1, 1};
    AVPixelFormat Format = AV_PIX_FMT_YUV420P;
    AVColorSpace Matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries Primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic Transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorRange Range = AVCOL_RANGE_UNSPECIFIED;
    // Frames encoded for this part; at 25 a second, 25 is one second.
    int Pictures = 10;
    // Appended after ":" to x265's fixed parameters, passed alone to x264, and ignored by the
    // other encoders.
    const char* Params = nullptr;  // x264-params / x265-params
    // Fills a picture of the part's size and format.
    std::function<void(AVFrame*)> Paint;
};

// Muxer is the short format name given to avformat_alloc_output_context2. Parts are written one
// after another into a single stream.
struct TClip {
    std::string FileName;
    const char* Muxer;
    std::vector<TPart> Parts;
};

// Every encoder runs at 25 pictures a second with a keyframe at least every 12. The part's colour
// tags go on the context so they reach the stream's parameters and headers.
AVCodecContext* OpenEncoder(const TPart& part, bool globalHeader)
{
    const AVCodec* codec = NotNull(avcodec_find_encoder_by_name(part.Encoder), part.Encoder);
    AVCodecContext* c = NotNull(avcodec_alloc_context3(codec), "encoder");
    c->width = part.Width;
    c->height = part.Height;
    c->time_base = AVRational{1, 25};
    c->framerate = AVRational{25, 1};
    c->gop_size = 12;
    c->pix_fmt = part.Format;
    c->sample_aspect_ratio = part.PixelAspect;
    c->colorspace = part.Matrix;
    c->color_primaries = part.Primaries;
    c->color_trc = part.Transfer;
    c->color_range = part.Range;
    c->thread_count = 1;
    if (codec->id == AV_CODEC_ID_H264) {
        av_opt_set(c->priv_data, "preset", "ultrafast", 0);
        // Near-lossless: the bars keep their values.
        av_opt_set(c->priv_data, "qp", "4", 0);
        if (part.Params)
            av_opt_set(c->priv_data, "x264-params", part.Params, 0);
    } else if (codec->id == AV_CODEC_ID_HEVC) {
        av_opt_set(c->priv_data, "preset", "ultrafast", 0);
        // x265 runs lossless, so the 10-bit HDR values reach the file exactly.
        std::string params = "log-level=error:lossless=1";
        if (part.Params)
            params += std::string(":") + part.Params;
        av_opt_set(c->priv_data, "x265-params", params.c_str(), 0);
    } else if (codec->id == AV_CODEC_ID_MPEG2VIDEO) {
        // MPEG-2 gets a high fixed bit rate and up to two B-frames instead of a lossless mode.
        c->bit_rate = 4000000;
        c->max_b_frames = 2;
    } else if (codec->id == AV_CODEC_ID_FFV1) {
        c->level = 3;
    }
    // Containers with AVFMT_GLOBALHEADER, such as mp4 and matroska, take the sequence headers out
    // of band. The flag only counts if it is set before avcodec_open2.
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(c, codec, nullptr), std::string("open ") + part.Encoder);
    return c;
}

// Writes every packet the encoder has ready. EAGAIN means it wants more pictures, and EOF means it
// is empty after a flush. Timestamps move from the encoder's 1/25 to the stream's time base, which
// the muxer may have changed in avformat_write_header.
void Drain(AVFormatContext* format, AVCodecContext* c, AVStream* stream, AVPacket* packet)
{
    for (;;) {
        const int r = avcodec_receive_packet(c, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        Check(r, "receive packet");
        av_packet_rescale_ts(packet, c->time_base, stream->time_base);
        packet->stream_index = stream->index;
        Check(av_interleaved_write_frame(format, packet), "write packet");
    }
}

// Writes one stream in which each part gets a fresh encoder, so each later part starts a new
// sequence inside the same stream. pts runs on across parts, keeping the timeline unbroken:
// size_change.ts's parts of 25, 25 and 15 pictures get pts 0–24, 25–49 and 50–64.
void WriteClip(const fs::path& folder, const TClip& clip)
{
    const std::string path = (folder / clip.FileName).string();
    AVFormatContext* format = nullptr;
    Check(avformat_alloc_output_context2(&format, nullptr, clip.Muxer, path.c_str()), "output " + path);
    // Decided once, from the container, and used for every part's encoder.
    const bool globalHeader = (format->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    AVPacket* packet = NotNull(av_packet_alloc(), "packet");
    AVFrame* frame = NotNull(av_frame_alloc(), "frame");
    AVStream* stream = NotNull(avformat_new_stream(format, nullptr), "stream");
    int64_t pts = 0;
    for (size_t p = 0; p < clip.Parts.size(); ++p) {
        const TPart& part = clip.Parts[p];
        AVCodecContext* c = OpenEncoder(part, globalHeader);
        // Only the first part's encoder fills the stream's parameters and the header. Later parts
        // of another size or aspect show up only in their own bitstream.
        if (p == 0) {
            stream->time_base = c->time_base;
            stream->avg_frame_rate = c->framerate;
            stream->sample_aspect_ratio = part.PixelAspect;
            Check(avcodec_parameters_from_context(stream->codecpar, c), "parameters");
            // The file is opened and the header written only once the parameters are set, because
            // avformat_write_header reads them.
            Check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "open " + path);
            Check(avformat_write_header(format, nullptr), "header " + path);
        }
        for (int i = 0; i < part.Pictures; ++i) {
            // Every picture gets a fresh buffer because the encoder may keep a reference to the
            // last frame it was sent. Painting into that buffer again could change a picture still
            // queued.
            av_frame_unref(frame);
            frame->format = part.Format;
            frame->width = part.Width;
            frame->height = part.Height;
            Check(av_frame_get_buffer(frame, 0), "picture");
            part.Paint(frame);
            frame->sample_aspect_ratio = part.PixelAspect;
            frame->colorspace = part.Matrix;
            frame->color_primaries = part.Primaries;
            frame->color_trc = part.Transfer;
            frame->color_range = part.Range;
            frame->pts = pts++;
            Check(avcodec_send_frame(c, frame), "send picture");
            Drain(format, c, stream, packet);
        }
        // The null frame flushes the encoder. Draining then writes the pictures it still held back
        // for lookahead or B-frames before the context is freed; without this the part's last
        // pictures would be lost.
        Check(avcodec_send_frame(c, nullptr), "flush");
        Drain(format, c, stream, packet);
        avcodec_free_context(&c);
    }
    // Comes after every part: the mp4 index and other closing data cover the whole stream.
    Check(av_write_trailer(format), "trailer " + path);
    avio_closep(&format->pb);
    avformat_free_context(format);
    av_frame_free(&frame);
    av_packet_free(&packet);
}

// The red and blue luma weights of a Y'CbCr matrix; green's is 1 − Kr − Kb.
struct TMatrixWeights {
    double Kr, Kb;
};

// The bars in 8-bit Y'CbCr 4:2:0 of the given matrix and range.
void PaintYuvBars(AVFrame* f, TMatrixWeights weights, bool fullRange)
{
    // Pixel centres are given to ColourBarAt as fractions of the picture, so the same bar layout
    // scales to any size. For example, x = 959 of 1920 is 0.4997.
    const int w = f->width, h = f->height;
    auto at = [&](int x, int y, int& r, int& g, int& b) {
        const TBarColour& c = ColourBarPatches()[ColourBarAt((x + 0.5) / w, (y + 0.5) / h)];
        r = c.R, g = c.G, b = c.B;
    };
    // Rounds, then limits to 0..255, so a result just outside the byte's range saturates rather
    // than wrapping.
    auto clamp8 = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (int y = 0; y < h; ++y) {
        uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            at(x, y, r, g, b);
            double luma, cb, cr;
            RgbToYcbcr(r, g, b, weights.Kr, weights.Kb, fullRange, luma, cb, cr);
            row[x] = clamp8(luma);
        }
    }
    // The 4:2:0 chroma planes are half the width and height. Each sample takes the colour of the
    // top-left pixel of its 2x2 block rather than an average, so chroma never mixes two bars.
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* u = f->data[1] + static_cast<ptrdiff_t>(y) * f->linesize[1];
        uint8_t* v = f->data[2] + static_cast<ptrdiff_t>(y) * f->linesize[2];
        for (int x = 0; x < w / 2; ++x) {
            int r, g, b;
            at(2 * x, 2 * y, r, g, b);
            double luma, cb, cr;
            RgbToYcbcr(r, g, b, weights.Kr, weights.Kb, fullRange, luma, cb, cr);
            u[x] = clamp8(cb);
            v[x] = clamp8(cr);
        }
    }
}

// The bars as 8-bit BGR0 (a screen recorder's pixels).
void PaintRgbBars(AVFrame* f)
{
    // Four bytes a pixel in the order B, G, R, then an unused 0.
    for (int y = 0; y < f->height; ++y) {
        uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        for (int x = 0; x < f->width; ++x) {
            const TBarColour& c = ColourBarPatches()[ColourBarAt((x + 0.5) / f->width, (y + 0.5) / f->height)];
            row[4 * x] = static_cast<uint8_t>(c.B);
            row[4 * x + 1] = static_cast<uint8_t>(c.G);
            row[4 * x + 2] = static_cast<uint8_t>(c.R);
            row[4 * x + 3] = 0;
        }
    }
}

// The SDR bars (BT.709, white at 100 cd/m²) in BT.2020 10-bit with the PQ
// or HLG transfer, converted by zscale in a filter graph.
class THdrBars {
public:
    // Builds a buffer → zscale → buffersink graph once and paints the bars once as 8-bit planar
    // GBR. Each Paint then pushes a copy through the graph. Width and height must match the parts
    // it paints.
    THdrBars(int width, int height, AVColorTransferCharacteristic transfer)
    {
        graph_ = NotNull(avfilter_graph_alloc(), "graph");
        char args[256];
        std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", width, height,
                      static_cast<int>(AV_PIX_FMT_GBRP));
        Check(avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", args, nullptr, graph_),
              "buffer");
        Check(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_),
              "buffersink");
        // The first zscale makes the BT.709 RGB linear, with npl=100 putting code value 255 at 100
        // cd/m², into 32-bit float planes. The second applies BT.2020 primaries, the
        // non-constant-luminance matrix, limited range and the PQ or HLG curve. The last format
        // fixes 10-bit 4:2:0 to match the HDR parts. Any transfer other than PQ gets HLG.
        const std::string chain =
            std::string("zscale=tin=709:pin=709:min=gbr:rin=full:t=linear:p=709:m=gbr:r=full:npl=100,"
                        "format=gbrpf32le,zscale=p=2020:m=2020_ncl:r=limited:npl=100:t=") +
            (transfer == AVCOL_TRC_SMPTE2084 ? "smpte2084" : "arib-std-b67") + ",format=yuv420p10le";
        // Named from the chain's side: its open input "in" is fed by source_, and its open output
        // "out" feeds sink_.
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        Check(avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr), "parse " + chain);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        Check(avfilter_graph_config(graph_, nullptr), "configure " + chain);
        bars_ = NotNull(av_frame_alloc(), "bars");
        // In GBRP the planes run G, B, R, hence G in data[0] below.
        bars_->format = AV_PIX_FMT_GBRP;
        bars_->width = width;
        bars_->height = height;
        Check(av_frame_get_buffer(bars_, 0), "bars buffer");
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const TBarColour& c = ColourBarPatches()[ColourBarAt((x + 0.5) / width, (y + 0.5) / height)];
                bars_->data[0][y * bars_->linesize[0] + x] = static_cast<uint8_t>(c.G);
                bars_->data[1][y * bars_->linesize[1] + x] = static_cast<uint8_t>(c.B);
                bars_->data[2][y * bars_->linesize[2] + x] = static_cast<uint8_t>(c.R);
            }
        converted_ = NotNull(av_frame_alloc(), "converted");
    }
    ~THdrBars()
    {
        av_frame_free(&bars_);
        av_frame_free(&converted_);
        avfilter_graph_free(&graph_);
    }

    // Each call feeds one picture with the next pts and takes exactly one out. If the graph held a
    // picture back, av_buffersink_get_frame would return EAGAIN and Check would throw. f must have
    // the converted frame's format and size, or av_frame_copy fails and throws.
    void Paint(AVFrame* f)
    {
        AVFrame* in = NotNull(av_frame_clone(bars_), "clone");
        in->pts = pts_++;
        Check(av_buffersrc_add_frame(source_, in), "filter in");
        av_frame_free(&in);
        Check(av_buffersink_get_frame(sink_, converted_), "filter out");
        Check(av_frame_copy(f, converted_), "copy");
        // Empties converted_ so the next call's output can go into it.
        av_frame_unref(converted_);
    }

private:
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFrame* bars_ = nullptr;
    AVFrame* converted_ = nullptr;
    // Each instance counts its own pts, separately from the clip's.
    int64_t pts_ = 0;
};

// A flat picture of one grey: the active area against black bars.
void PaintGrey(AVFrame* f)
{
    // Luma 160 with neutral chroma 128; 8-bit 4:2:0 frames only.
    for (int y = 0; y < f->height; ++y)
        std::fill_n(f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0], f->width, 160);
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < f->height / 2; ++y)
            std::fill_n(f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p], f->width / 2, 128);
}

// A bars part keeps TPart's defaults: 10 pictures, square pixels and no extra parameters.
TPart Bars(const char* encoder, int width, int height, AVPixelFormat format, AVColorSpace matrix,
           AVColorPrimaries primaries, AVColorTransferCharacteristic transfer, AVColorRange range,
           std::function<void(AVFrame*)> paint)
{
    TPart part;
    part.Encoder = encoder;
    part.Width = width;
    part.Height = height;
    part.Format = format;
    part.Matrix = matrix;
    part.Primaries = primaries;
    part.Transfer = transfer;
    part.Range = range;
    part.Paint = std::move(paint);
    return part;
}

// Works on a copy and returns it, so it can wrap Bars(...) in place.
TPart WithParams(TPart part, const char* params)
{
    part.Params = params;
    return part;
}

// A grey part keeps yuv420p and unspecified colour tags.
TPart GreyPart(const char* encoder, int width, int height, AVRational pixelAspect, int pictures)
{
    TPart part;
    part.Encoder = encoder;
    part.Width = width;
    part.Height = height;
    part.PixelAspect = pixelAspect;
    part.Pictures = pictures;
    part.Paint = PaintGrey;
    return part;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exits with 2 for wrong use and with 1 for a failed clip.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Only library errors reach stderr.
    av_log_set_level(AV_LOG_ERROR);
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    const TMatrixWeights bt709{kKr709, kKb709}, bt601{kKr601, kKb601};
    try {
        // Built before the clip list because the HDR painters capture pq and hlg by reference;
        // both live until every clip is written. Their 1920x1080 matches the HDR parts.
        THdrBars pq(1920, 1080, AVCOL_TRC_SMPTE2084);
        THdrBars hlg(1920, 1080, AVCOL_TRC_ARIB_STD_B67);
        // A phone's HDR10: a 1000 cd/m² mastering display, and the content light level.
        const char* hdr10Params =
            "hdr10=1:repeat-headers=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)"
            "L(10000000,1):max-cll=1000,400";
        // In size_change.ts, 720x576 with 1:1 pixels shows at 5:4. In aspect_change.ts, 720x576
        // pixels of 16:15 show as 768x576, which is 4:3, and pixels of 64:45 show as 1024x576,
        // which is 16:9.
        const std::vector<TClip> clips = {
            {"colour_bt709_1080p.mp4", "mp4",
             {Bars("libx264", 1920, 1080, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709,
                   AVCOL_RANGE_MPEG, [&](AVFrame* f) { PaintYuvBars(f, bt709, false); })}},
            {"colour_untagged_1080p.mp4", "mp4",
             {Bars("libx264", 1920, 1080, AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED,
                   AVCOL_TRC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
                   [&](AVFrame* f) { PaintYuvBars(f, bt709, false); })}},
            {"colour_bt601_576p.mp4", "mp4",
             {Bars("libx264", 720, 576, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT470BG, AVCOL_PRI_BT470BG,
                   AVCOL_TRC_SMPTE170M, AVCOL_RANGE_MPEG, [&](AVFrame* f) { PaintYuvBars(f, bt601, false); })}},
            // A phone's or webcam's full-range BT.601 pictures.
            {"colour_full_range_480p.mp4", "mp4",
             {Bars("libx264", 640, 480, AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_PRI_SMPTE170M,
                   AVCOL_TRC_SMPTE170M, AVCOL_RANGE_JPEG, [&](AVFrame* f) { PaintYuvBars(f, bt601, true); })}},
            // A lossless screen recording.
            {"colour_rgb_720p.mkv", "matroska",
             {Bars("ffv1", 1280, 720, AV_PIX_FMT_BGR0,
                   AVCOL_SPC_RGB, AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
                   PaintRgbBars)}},
            {"colour_hdr10_pq.mp4", "mp4",
             {WithParams(Bars("libx265", 1920, 1080, AV_PIX_FMT_YUV420P10LE, AVCOL_SPC_BT2020_NCL, AVCOL_PRI_BT2020,
                              AVCOL_TRC_SMPTE2084, AVCOL_RANGE_MPEG, [&](AVFrame* f) { pq.Paint(f); }),
                         hdr10Params)}},
            {"colour_hlg.mp4", "mp4",
             {Bars("libx265", 1920, 1080, AV_PIX_FMT_YUV420P10LE, AVCOL_SPC_BT2020_NCL, AVCOL_PRI_BT2020,
                   AVCOL_TRC_ARIB_STD_B67, AVCOL_RANGE_MPEG, [&](AVFrame* f) { hlg.Paint(f); })}},
            // A TV recording: the programme in 720p, adverts in 720x576 with
            // square pixels (5:4), the programme again.
            {"size_change.ts", "mpegts",
             {GreyPart("libx264", 1280, 720, {1, 1}, 25), GreyPart("libx264", 720, 576, {1, 1}, 25),
              GreyPart("libx264", 1280, 720, {1, 1}, 15)}},
            // A PAL broadcast switching between 4:3 and 16:9 pictures of one size.
            {"aspect_change.ts", "mpegts",
             {GreyPart("mpeg2video", 720, 576, {16, 15}, 25), GreyPart("mpeg2video", 720, 576, {64, 45}, 25)}},
        };
        // Written in order; the first failure throws and stops the rest, leaving the clips already
        // finished in place.
        for (const TClip& clip : clips)
            WriteClip(folder, clip);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "colour media: %s\n", e.what());
        return 1;
    }
    return 0;
}
