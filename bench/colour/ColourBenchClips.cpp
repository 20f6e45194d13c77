/*
 * Makes the colour benchmark's source clips once and returns their paths. ColourBenchClip picks a
 * file name per clip and, when the file is missing, has MakeClip write it under a ".part" name
 * that is renamed only on success, so a run that stops halfway leaves no clip under the final
 * name. MakeClip paints 300 ten-bit 4:2:0 pictures (10 s at 30 fps) with PaintPattern. For HDR10
 * it routes each picture through a TToPq filter graph, and for H.264 it shifts each to 8 bits. It
 * then feeds them to an x264 or x265 encoder whose packets go into an MP4. Check turns libav's
 * negative error codes into false and prints their text.
 */
#include "bench/colour/ColourBenchClips.h"

#include <cstdio>
#include <filesystem>

#include "engine/codec/FFmpegPtr.h"
#include "tests/support/TestExports.h"

namespace tessaro::bench {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// libav calls return a negative code on failure, so zero and any positive count pass.
bool Check(int result, const char* what)
{
    if (result < 0)
        std::fprintf(stderr, "%s failed: %s\n", what, ff::ErrorText(result).c_str());
    return result >= 0;
}

// A moving diagonal gradient with a sweeping bar and turning colours, 10-bit.
void PaintPattern(AVFrame* f, int index)
{
    // Luma: columns whose 40-pixel block number plus the frame index is a multiple of 48 form the
    // bar at 900, which moves one block per frame; all other samples are 64 + (x + y + 6·index) %
    // 876, that is 64 to 939, inside 10-bit limited range.
    for (int y = 0; y < f->height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(f->data[0] + y * f->linesize[0]);
        for (int x = 0; x < f->width; ++x)
            row[x] = static_cast<uint16_t>((x / 40 + index) % 48 == 0 ? 900 : 64 + (x + y + index * 6) % 876);
    }
    // Planes 1 and 2 are the half-width, half-height chroma planes of 4:2:0; Cb follows x and Cr
    // follows y, each 512 + (0..399) − 200, so 312 to 711 around the neutral 512.
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < f->height / 2; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(f->data[p] + y * f->linesize[p]);
            for (int x = 0; x < f->width / 2; ++x)
                row[x] = static_cast<uint16_t>(512 + ((p == 1 ? x : y) + index * 2) % 400 - 200);
        }
}

// SDR 10-bit pictures into PQ (white at 100 cd/m²), by zscale.
class TToPq {
public:
    // Builds buffer "in" → parsed zscale chain → buffersink "out". The first zscale makes the
    // BT.709 limited-range pictures linear as float RGB, and the second applies the PQ curve,
    // BT.2020 primaries and matrix before returning to yuv420p10le; the buffer's pix_fmt is given
    // as the enum's number.
    bool Configure()
    {
        graph_.reset(ff::avfilter_graph_alloc());
        const std::string args = "video_size=1920x1080:time_base=1/30:pixel_aspect=1/1:pix_fmt=" +
                                 std::to_string(AV_PIX_FMT_YUV420P10LE);
        if (!graph_ ||
            ff::avfilter_graph_create_filter(&source_, ff::avfilter_get_by_name("buffer"), "in", args.c_str(),
                                             nullptr, graph_.get()) < 0 ||
            ff::avfilter_graph_create_filter(&sink_, ff::avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                             graph_.get()) < 0)
            return false;
        AVFilterInOut* outputs = ff::avfilter_inout_alloc();
        AVFilterInOut* inputs = ff::avfilter_inout_alloc();
        outputs->name = ff::av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = ff::av_strdup("out");
        inputs->filter_ctx = sink_;
        const int parsed = ff::avfilter_graph_parse_ptr(
            graph_.get(),
            "zscale=min=709:pin=709:tin=709:rin=limited:t=linear:npl=100:p=709,format=gbrpf32le,"
            "zscale=p=2020:t=smpte2084:m=2020_ncl:r=limited:npl=100,format=yuv420p10le",
            &inputs, &outputs, nullptr);
        // The parse call leaves in inputs and outputs whatever it did not link, so both lists are
        // freed whether it succeeded or not.
        ff::avfilter_inout_free(&inputs);
        ff::avfilter_inout_free(&outputs);
        return parsed >= 0 && ff::avfilter_graph_config(graph_.get(), nullptr) >= 0;
    }
    bool Convert(AVFrame* picture)
    {
        // With KEEP_REF the graph takes its own reference, so the caller's frame stays valid; it
        // is then emptied because the sink fills the same AVFrame. A picture the sink does not
        // hand back at once fails through Check.
        if (!Check(ff::av_buffersrc_add_frame_flags(source_, picture, AV_BUFFERSRC_FLAG_KEEP_REF), "to PQ"))
            return false;
        ff::av_frame_unref(picture);
        return Check(ff::av_buffersink_get_frame(sink_, picture), "from PQ");
    }

private:
    // graph_ owns both filter contexts; source_ and sink_ only point into it and are valid while
    // graph_ lives.
    AVFilterGraphPtr graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

bool MakeClip(TColourClip clip, const std::string& path)
{
    // Both HEVC clips are 10-bit; only the HDR10 one gets PQ and BT.2020 tags.
    const bool hevc = clip != TColourClip::Bt709H264;
    const bool pq = clip == TColourClip::Hdr10Hevc;
    AVFormatContext* oc = nullptr;
    if (!Check(testff::avformat_alloc_output_context2(&oc, nullptr, "mp4", path.c_str()), "output"))
        return false;
    // From here the output context is freed on every return path.
    AVFormatContextOutputPtr owner(oc);
    const AVCodec* codec = ff::avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    if (!codec)
        return false;
    AVCodecContextPtr enc(ff::avcodec_alloc_context3(codec));
    enc->width = kWidth;
    enc->height = kHeight;
    enc->pix_fmt = hevc ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
    enc->time_base = {1, kColourClipFps};
    enc->framerate = {kColourClipFps, 1};
    enc->gop_size = 60;
    enc->bit_rate = 8000000;
    // MP4 keeps the codec's parameter sets in the stream header, so the encoder is asked to put
    // them in its global header.
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    enc->colorspace = pq ? AVCOL_SPC_BT2020_NCL : AVCOL_SPC_BT709;
    enc->color_primaries = pq ? AVCOL_PRI_BT2020 : AVCOL_PRI_BT709;
    enc->color_trc = pq ? AVCOL_TRC_SMPTE2084 : AVCOL_TRC_BT709;
    enc->color_range = AVCOL_RANGE_MPEG;
    AVDictionary* options = nullptr;
    ff::av_dict_set(&options, "preset", hevc ? "ultrafast" : "veryfast", 0);
    // The HDR10 mastering-display and light-level values are handed to x265 as they stand.
    if (hevc)
        ff::av_dict_set(&options, "x265-params",
                        pq ? "log-level=error:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)"
                             "WP(15635,16450)L(10000000,1):max-cll=1000,400"
                           : "log-level=error",
                        0);
    const int opened = ff::avcodec_open2(enc.get(), codec, &options);
    // Options left unused by the encoder are freed here.
    ff::av_dict_free(&options);
    if (!Check(opened, "encoder"))
        return false;
    AVStream* stream = ff::avformat_new_stream(oc, nullptr);
    // Copied after the encoder is open, so the stream parameters carry what opening produced.
    ff::avcodec_parameters_from_context(stream->codecpar, enc.get());
    stream->time_base = enc->time_base;
    if (!Check(testff::avio_open2(&oc->pb, path.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr), "open") ||
        !Check(ff::avformat_write_header(oc, nullptr), "header"))
        return false;
    // Built only for the HDR10 clip; the other clips never touch it.
    TToPq toPq;
    if (pq && !toPq.Configure()) {
        std::fprintf(stderr, "cannot build the PQ conversion\n");
        return false;
    }
    AVPacketPtr packet(ff::av_packet_alloc());
    auto drain = [&] {
        while (ff::avcodec_receive_packet(enc.get(), packet.get()) >= 0) {
            // avformat_write_header may change the stream's time base, so each packet's timestamps
            // are converted from the encoder's 1/30.
            ff::av_packet_rescale_ts(packet.get(), enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ff::av_interleaved_write_frame(oc, packet.get());
        }
    };
    AVFramePtr picture(ff::av_frame_alloc());
    AVFramePtr eight(ff::av_frame_alloc());
    for (int i = 0; i < kColourClipSeconds * kColourClipFps; ++i) {
        // A fresh buffer for each picture, because Convert swaps the frame's buffers for the
        // graph's and the encoder may still hold references to the previous picture's.
        ff::av_frame_unref(picture.get());
        picture->width = kWidth;
        picture->height = kHeight;
        picture->format = AV_PIX_FMT_YUV420P10LE;
        ff::av_frame_get_buffer(picture.get(), 0);
        PaintPattern(picture.get(), i);
        if (pq && !toPq.Convert(picture.get())) {
            std::fprintf(stderr, "cannot convert a picture to PQ\n");
            return false;
        }
        AVFrame* sent = picture.get();
        if (!hevc) {
            // The 8-bit clip holds the same pictures' top bits.
            ff::av_frame_unref(eight.get());
            eight->width = kWidth;
            eight->height = kHeight;
            eight->format = AV_PIX_FMT_YUV420P;
            ff::av_frame_get_buffer(eight.get(), 0);
            for (int p = 0; p < 3; ++p) {
                // Plane 0 is full size and planes 1 and 2 are 960x540.
                const int w = p ? kWidth / 2 : kWidth, h = p ? kHeight / 2 : kHeight;
                for (int y = 0; y < h; ++y) {
                    const auto* in = reinterpret_cast<const uint16_t*>(picture->data[p] + y * picture->linesize[p]);
                    uint8_t* out = eight->data[p] + y * eight->linesize[p];
                    for (int x = 0; x < w; ++x)
                        out[x] = static_cast<uint8_t>(in[x] >> 2);
                }
            }
            sent = eight.get();
        }
        // pts counts frames in the 1/30 time base, so picture 45 sits at 1.5 s.
        sent->pts = i;
        sent->colorspace = enc->colorspace;
        sent->color_primaries = enc->color_primaries;
        sent->color_trc = enc->color_trc;
        sent->color_range = enc->color_range;
        // The encoder tags its output from the frame as well, so the frame carries the same colour
        // fields.
        ff::avcodec_send_frame(enc.get(), sent);
        drain();
    }
    // A null frame flushes the encoder; the drain after it collects the delayed packets before the
    // trailer.
    ff::avcodec_send_frame(enc.get(), nullptr);
    drain();
    ff::av_write_trailer(oc);
    ff::avio_closep(&oc->pb);
    return true;
}

}  // namespace

std::string ColourBenchClip(TColourClip clip)
{
    namespace fs = std::filesystem;
    const std::string media = TESSARO_BENCH_MEDIA_DIR;
    fs::create_directories(media);
    const char* name = clip == TColourClip::Bt709H264      ? "colour_1080p30_bt709_h264.mp4"
                       : clip == TColourClip::Sdr10BitHevc ? "colour_1080p30_sdr10_hevc.mp4"
                                                           : "colour_1080p30_hdr10_hevc.mp4";
    const std::string path = media + "/" + name;
    // An existing file is reused as it is, whatever it holds.
    if (!fs::exists(path)) {
        std::printf("generating %s ...\n", path.c_str());
        std::fflush(stdout);
        if (!MakeClip(clip, path + ".part"))
            return {};
        // Rename only after MakeClip returned true.
        fs::rename(path + ".part", path);
    }
    return path;
}

}  // namespace tessaro::bench
