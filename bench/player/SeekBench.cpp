// From a seek to the picture at its target, in a generated 10 s 1080p30
// H.264+AAC clip with one key frame every 250 pictures (at 0 and 8.33 s):
// the player opened paused (SDL offscreen video, dummy audio unless set
// otherwise), each target sought five times. A seek decodes from the key
// frame before the target up to it, so its time grows with the distance from
// that key frame. The clip is made once and kept under build/bench/media.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/codec/FFmpegPtr.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "media/player/FFPlayer.h"
#include "platform/core/MainThread.h"
#include "tests/support/TestExports.h"

namespace {

using namespace tessaro;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Width = 1920, Height = 1080, Fps = 30, Seconds = 10, KeyInterval = 250;
constexpr int SampleRate = 48000;

bool Check(int result, const char* what)
{
    if (result < 0)
        std::fprintf(stderr, "%s failed: %s\n", what, ff::ErrorText(result).c_str());
    return result >= 0;
}

// A moving gradient with a sweeping bar, and a 440 Hz tone.
bool MakeClip(const std::string& path)
{
    AVFormatContext* oc = nullptr;
    if (!Check(testff::avformat_alloc_output_context2(&oc, nullptr, "mp4", path.c_str()), "output"))
        return false;
    AVFormatContextOutputPtr owner(oc);
    const AVCodec* vcodec = ff::avcodec_find_encoder_by_name("libx264");
    const AVCodec* acodec = ff::avcodec_find_encoder_by_name("aac");
    if (!vcodec || !acodec)
        return false;
    AVCodecContextPtr venc(ff::avcodec_alloc_context3(vcodec));
    venc->width = Width;
    venc->height = Height;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    venc->time_base = {1, Fps};
    venc->framerate = {Fps, 1};
    venc->gop_size = KeyInterval;
    venc->bit_rate = 8000000;
    venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    venc->thread_count = 0;
    AVDictionary* vopts = nullptr;
    ff::av_dict_set(&vopts, "preset", "veryfast", 0);
    // Key frames only where the interval puts them.
    ff::av_dict_set(&vopts, "x264-params", "scenecut=0", 0);
    int result = ff::avcodec_open2(venc.get(), vcodec, &vopts);
    ff::av_dict_free(&vopts);
    if (!Check(result, "video encoder"))
        return false;
    AVCodecContextPtr aenc(ff::avcodec_alloc_context3(acodec));
    aenc->sample_rate = SampleRate;
    aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ff::av_channel_layout_default(&aenc->ch_layout, 2);
    aenc->bit_rate = 128000;
    aenc->time_base = {1, SampleRate};
    aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!Check(ff::avcodec_open2(aenc.get(), acodec, nullptr), "audio encoder"))
        return false;
    AVStream* vst = ff::avformat_new_stream(oc, nullptr);
    AVStream* ast = ff::avformat_new_stream(oc, nullptr);
    ff::avcodec_parameters_from_context(vst->codecpar, venc.get());
    ff::avcodec_parameters_from_context(ast->codecpar, aenc.get());
    vst->time_base = venc->time_base;
    ast->time_base = aenc->time_base;
    if (!Check(testff::avio_open2(&oc->pb, path.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr), "open") ||
        !Check(ff::avformat_write_header(oc, nullptr), "header"))
        return false;
    AVPacketPtr packet(ff::av_packet_alloc());
    auto drain = [&](AVCodecContext* enc, AVStream* st) {
        while (ff::avcodec_receive_packet(enc, packet.get()) >= 0) {
            ff::av_packet_rescale_ts(packet.get(), enc->time_base, st->time_base);
            packet->stream_index = st->index;
            ff::av_interleaved_write_frame(oc, packet.get());
        }
    };
    AVFramePtr picture(ff::av_frame_alloc());
    AVFramePtr sound(ff::av_frame_alloc());
    int64_t samples = 0;
    for (int i = 0; i < Seconds * Fps; ++i) {
        ff::av_frame_unref(picture.get());
        picture->width = Width;
        picture->height = Height;
        picture->format = AV_PIX_FMT_YUV420P;
        ff::av_frame_get_buffer(picture.get(), 0);
        for (int y = 0; y < Height; ++y) {
            uint8_t* row = picture->data[0] + y * picture->linesize[0];
            for (int x = 0; x < Width; ++x)
                row[x] = static_cast<uint8_t>(x + y + i * 3 + ((x / 40 + i) % 48 == 0 ? 120 : 0));
        }
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < Height / 2; ++y)
                std::memset(picture->data[p] + y * picture->linesize[p], (p * 60 + y + i) & 0xFF, Width / 2);
        picture->pts = i;
        ff::avcodec_send_frame(venc.get(), picture.get());
        drain(venc.get(), vst);
        while (samples * Fps < static_cast<int64_t>(i + 1) * SampleRate) {
            ff::av_frame_unref(sound.get());
            sound->nb_samples = aenc->frame_size;
            sound->format = AV_SAMPLE_FMT_FLTP;
            sound->sample_rate = SampleRate;
            ff::av_channel_layout_default(&sound->ch_layout, 2);
            ff::av_frame_get_buffer(sound.get(), 0);
            for (int c = 0; c < 2; ++c) {
                auto* data = reinterpret_cast<float*>(sound->data[c]);
                for (int s = 0; s < sound->nb_samples; ++s)
                    data[s] = 0.3f * std::sin(2 * M_PI * 440.0 * (samples + s) / SampleRate);
            }
            sound->pts = samples;
            samples += sound->nb_samples;
            ff::avcodec_send_frame(aenc.get(), sound.get());
            drain(aenc.get(), ast);
        }
    }
    ff::avcodec_send_frame(venc.get(), nullptr);
    drain(venc.get(), vst);
    ff::avcodec_send_frame(aenc.get(), nullptr);
    drain(aenc.get(), ast);
    ff::av_write_trailer(oc);
    ff::avio_closep(&oc->pb);
    return true;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int64_t ShownPts(TFFPlayer& player)
{
    int64_t pts = -1;
    player.GetCurrentFrame(pts);
    return pts;
}

// The picture on screen at Target: the last one that starts at or before it.
bool AtTarget(int64_t pts, int64_t target)
{
    return pts <= target + 1000 && pts > target - 1000000 / Fps - 1000;
}

}  // namespace

int main()
{
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    FFLogger()->SetTriggerEventInMainThread(false);
    FFmpegLoader().SetLibraryPath(TESSARO_BENCH_LIBAV_DIR);
    if (!FFmpegLoader().LoadSet(ConverterLibraries) || !FFmpegLoader().LoadSet(PlayerLibraries)) {
        std::fprintf(stderr, "%s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    FFLogger()->SetLogLevel(llError);
    fs::create_directories(TESSARO_BENCH_MEDIA_DIR);
    const std::string clip = std::string(TESSARO_BENCH_MEDIA_DIR) + "/long_gop_1080p30_10s.mp4";
    if (!fs::exists(clip)) {
        std::printf("generating %s ...\n", clip.c_str());
        std::fflush(stdout);
        if (!MakeClip(clip + ".part"))
            return 1;
        fs::rename(clip + ".part", clip);
    }

    TFFPlayer player;
    if (!player.Open(clip, 0, true)) {
        std::fprintf(stderr, "bench_player_seek: %s\n", player.LastErrMsg().c_str());
        return 1;
    }
    if (!WaitPumping([&] { return ShownPts(player) >= 0; }, 1, 10000)) {
        std::fprintf(stderr, "bench_player_seek: no first picture\n");
        return 1;
    }
    int result = 0;
    // Seconds after the key frame at 0: 2, 5 and 8.2; and just after the one at 8.33.
    for (const int64_t target : {2000000, 5000000, 8200000, 8400000}) {
        std::vector<double> times;
        for (int round = 0; round < 5; ++round) {
            // Away first, so that every seek has its way to go.
            const int64_t away = target == 2000000 ? 9500000 : 500000;
            player.Seek(0, away);
            WaitPumping([&] { return AtTarget(ShownPts(player), away); }, 1, 10000);
            const Clock::time_point start = Clock::now();
            player.Seek(0, target);
            if (!WaitPumping([&] { return AtTarget(ShownPts(player), target); }, 1, 10000)) {
                std::fprintf(stderr, "bench_player_seek: no picture at %.3f s (shown %.3f s)\n", target / 1e6,
                             ShownPts(player) / 1e6);
                result = 1;
                break;
            }
            times.push_back(Ms(Clock::now() - start));
        }
        if (times.empty())
            continue;
        std::sort(times.begin(), times.end());
        std::printf("1080p30, key frames 8.33 s apart: seek to %.1f s until its picture shows: min %6.1f ms  median "
                    "%6.1f ms  max %6.1f ms\n",
                    target / 1e6, times.front(), times[times.size() / 2], times.back());
    }
    player.Stop(true);
    return result;
}
