/*
 * Writes a synthetic H.264 and AAC MP4 through the FFmpeg wrappers and keeps it for later runs.
 * BenchClip makes the path under the media folder, and only when no file is there does MakeSource
 * write it to a ".part" name, renamed once complete, so a half-made file never looks finished.
 * MakeSource opens both encoders, adds their streams and writes the header. For each picture it
 * encodes it and then encodes sound up to that picture's end time; it flushes both encoders and
 * writes the trailer last.
 */
#include "bench/support/BenchClip.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tests/support/TestExports.h"
#include "engine/codec/FFmpegPtr.h"

namespace tessaro::bench {
namespace {

constexpr int kSampleRate = 48000;

// Prints FFmpeg's text for a negative result to stderr and answers whether result is non-negative.
bool Check(int result, const char* what)
{
    if (result < 0)
        std::fprintf(stderr, "%s failed: %s\n", what, ff::ErrorText(result).c_str());
    return result >= 0;
}

// A moving gradient with a sweeping bar, and a 440 Hz tone.
bool MakeSource(const TBenchClipShape& shape, const std::string& path)
{
    AVFormatContext* oc = nullptr;
    if (!Check(testff::avformat_alloc_output_context2(&oc, nullptr, "mp4", path.c_str()), "output"))
        return false;
    // From here the context is held by owner, so the early returns below go through it.
    AVFormatContextOutputPtr owner(oc);
    const AVCodec* vcodec = ff::avcodec_find_encoder_by_name("libx264");
    const AVCodec* acodec = ff::avcodec_find_encoder_by_name("aac");
    if (!vcodec || !acodec)
        return false;
    AVCodecContextPtr venc(ff::avcodec_alloc_context3(vcodec));
    venc->width = shape.Width;
    venc->height = shape.Height;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    venc->time_base = {1, shape.Fps};
    venc->framerate = {shape.Fps, 1};
    venc->gop_size = shape.KeyInterval;
    venc->bit_rate = shape.VideoBitRate;
    // MP4 keeps each codec's setup data in the container header, so both encoders are asked for it
    // out of band.
    venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    venc->thread_count = shape.EncoderThreads;
    AVDictionary* vopts = nullptr;
    ff::av_dict_set(&vopts, "preset", "veryfast", 0);
    if (!shape.SceneCutKeys)
        ff::av_dict_set(&vopts, "x264-params", "scenecut=0", 0);
    int result = ff::avcodec_open2(venc.get(), vcodec, &vopts);
    ff::av_dict_free(&vopts);
    if (!Check(result, "video encoder"))
        return false;
    AVCodecContextPtr aenc(ff::avcodec_alloc_context3(acodec));
    aenc->sample_rate = kSampleRate;
    aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ff::av_channel_layout_default(&aenc->ch_layout, 2);
    aenc->bit_rate = 128000;
    aenc->time_base = {1, kSampleRate};
    aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!Check(ff::avcodec_open2(aenc.get(), acodec, nullptr), "audio encoder"))
        return false;
    AVStream* vst = ff::avformat_new_stream(oc, nullptr);
    AVStream* ast = ff::avformat_new_stream(oc, nullptr);
    ff::avcodec_parameters_from_context(vst->codecpar, venc.get());
    ff::avcodec_parameters_from_context(ast->codecpar, aenc.get());
    // The stream time bases are requests that writing the header may change, which is why drain
    // rescales each packet from the encoder's base to the stream's.
    vst->time_base = venc->time_base;
    ast->time_base = aenc->time_base;
    if (!Check(testff::avio_open2(&oc->pb, path.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr), "open") ||
        !Check(ff::avformat_write_header(oc, nullptr), "header"))
        return false;
    AVPacketPtr packet(ff::av_packet_alloc());
    auto drain = [&](AVCodecContext* enc, AVStream* st) {
        // Takes every packet the encoder has ready; a negative answer means it needs more input or
        // has been flushed.
        while (ff::avcodec_receive_packet(enc, packet.get()) >= 0) {
            ff::av_packet_rescale_ts(packet.get(), enc->time_base, st->time_base);
            packet->stream_index = st->index;
            ff::av_interleaved_write_frame(oc, packet.get());
        }
    };
    AVFramePtr picture(ff::av_frame_alloc());
    AVFramePtr sound(ff::av_frame_alloc());
    int64_t samples = 0;
    for (int i = 0; i < shape.Seconds * shape.Fps; ++i) {
        ff::av_frame_unref(picture.get());
        picture->width = shape.Width;
        picture->height = shape.Height;
        picture->format = AV_PIX_FMT_YUV420P;
        ff::av_frame_get_buffer(picture.get(), 0);
        for (int y = 0; y < shape.Height; ++y) {
            uint8_t* row = picture->data[0] + y * picture->linesize[0];
            for (int x = 0; x < shape.Width; ++x)
                row[x] = static_cast<uint8_t>(x + y + i * 3 + ((x / 40 + i) % 48 == 0 ? 120 : 0));
        }
        // Planes 1 and 2 are the 4:2:0 chroma at half width and half height, each row one flat
        // value.
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < shape.Height / 2; ++y)
                std::memset(picture->data[p] + y * picture->linesize[p], (p * 60 + y + i) & 0xFF, shape.Width / 2);
        picture->pts = i;
        ff::avcodec_send_frame(venc.get(), picture.get());
        drain(venc.get(), vst);
        // Integer form of samples/48000 < (i+1)/Fps. At 25 fps, picture 0 needs 1920 samples, so
        // two 1024-sample frames are sent, reaching 2048.
        while (samples * shape.Fps < static_cast<int64_t>(i + 1) * kSampleRate) {
            ff::av_frame_unref(sound.get());
            sound->nb_samples = aenc->frame_size;
            sound->format = AV_SAMPLE_FMT_FLTP;
            sound->sample_rate = kSampleRate;
            ff::av_channel_layout_default(&sound->ch_layout, 2);
            ff::av_frame_get_buffer(sound.get(), 0);
            for (int c = 0; c < 2; ++c) {
                auto* data = reinterpret_cast<float*>(sound->data[c]);
                for (int s = 0; s < sound->nb_samples; ++s)
                    data[s] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * (samples + s) / kSampleRate));
            }
            sound->pts = samples;
            samples += sound->nb_samples;
            ff::avcodec_send_frame(aenc.get(), sound.get());
            drain(aenc.get(), ast);
        }
    }
    // A null frame puts each encoder into flushing; the drain after it collects the delayed
    // packets before the trailer is written.
    ff::avcodec_send_frame(venc.get(), nullptr);
    drain(venc.get(), vst);
    ff::avcodec_send_frame(aenc.get(), nullptr);
    drain(aenc.get(), ast);
    ff::av_write_trailer(oc);
    ff::avio_closep(&oc->pb);
    return true;
}

}  // namespace

std::string BenchClip(const TBenchClipShape& shape)
{
    namespace fs = std::filesystem;
    const std::string media = TESSARO_BENCH_MEDIA_DIR;
    fs::create_directories(media);
    const std::string clip = media + "/" + shape.FileName;
    if (!fs::exists(clip)) {
        std::printf("generating %s ...\n", clip.c_str());
        std::fflush(stdout);
        if (!MakeSource(shape, clip + ".part"))
            return {};
        fs::rename(clip + ".part", clip);
    }
    return clip;
}

std::string Clip720p10s()
{
    TBenchClipShape shape;
    shape.FileName = "source_720p25_10s.mp4";
    shape.Width = kClipWidth;
    shape.Height = kClipHeight;
    shape.Fps = kClipFps;
    shape.Seconds = kClipSeconds;
    return BenchClip(shape);
}

}  // namespace tessaro::bench
