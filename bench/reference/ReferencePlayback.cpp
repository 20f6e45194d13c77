// The least a preview player's work costs, done with the libraries alone: the
// player benchmarks run this program beside the player, in the same run and
// on the same files, and print the player's figures against it. It opens,
// seeks and decodes as a small player would: the video decoder with the
// player's threads (as many as the library likes), no sound, and a display
// only where the picture is to be seen.
//
//   reference_playback first <file> <rounds> <area width> <area height>
//       open, stream analysis, decoder, a window of the area's size on SDL's
//       software renderer, the first decoded picture shown in it (fitted by
//       its pixel aspect, made with swscale at the size it shows at, as a
//       software renderer is best given it) and presented: per round
//       "first <wall ms> <cpu ms>"
//   reference_playback seek <file> <rounds> <target us>...
//       per target and round: seek to the key frame at or before the target
//       and decode up to the picture on screen there (the last one that
//       starts at or before it): "seek <target us> <wall ms> <cpu ms> <picture us>"
//   reference_playback play <file> <seconds>
//       decodes the pictures and the sound in real time (never ahead of a
//       picture's time) for that long from the first picture:
//       "play <pictures decoded> <wall ms> <cpu ms>"
// Times of pictures are microseconds from the file's start.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "engine/codec/FFmpegPtr.h"
#include "engine/loader/FFmpegApi.h"
#include "engine/loader/FFmpegLoader.h"

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

double WallMs(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct TInput {
    AVFormatContextInputPtr Format;
    int Video = -1, Audio = -1;
    AVCodecContextPtr VideoDecoder, AudioDecoder;
    int64_t Start_us = 0;

    AVStream* VideoStream() const { return Format->streams[Video]; }
    int64_t PictureTime_us(int64_t pts) const
    {
        return ff::av_rescale_q(pts, VideoStream()->time_base, AVRational{1, AV_TIME_BASE}) - Start_us;
    }
};

AVCodecContextPtr OpenDecoder(const AVStream* stream)
{
    const AVCodec* codec = ff::avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContextPtr decoder(ff::avcodec_alloc_context3(codec));
    if (!codec || !decoder || ff::avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return nullptr;
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = 0;
    if (ff::avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

bool OpenInput(const char* path, bool withSound, TInput& input)
{
    AVFormatContext* context = nullptr;
    if (ff::avformat_open_input(&context, path, nullptr, nullptr) < 0)
        return false;
    input.Format.reset(context);
    if (ff::avformat_find_stream_info(context, nullptr) < 0)
        return false;
    input.Start_us = context->start_time != AV_NOPTS_VALUE ? context->start_time : 0;
    input.Video = ff::av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (input.Video < 0 || !(input.VideoDecoder = OpenDecoder(input.VideoStream())))
        return false;
    if (withSound) {
        input.Audio = ff::av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, input.Video, nullptr, 0);
        if (input.Audio >= 0 && !(input.AudioDecoder = OpenDecoder(context->streams[input.Audio])))
            return false;
    }
    return true;
}

// Reads and decodes until OnPicture answers false (or the input ends, when
// the decoder is drained, and it is given nullptr). The sound is decoded as
// it comes when opened.
template <class OnPicture>
void Decode(TInput& input, OnPicture onPicture)
{
    AVPacketPtr packet(ff::av_packet_alloc());
    AVFramePtr frame(ff::av_frame_alloc());
    bool more = true, draining = false;
    while (more) {
        if (!draining) {
            if (ff::av_read_frame(input.Format.get(), packet.get()) < 0) {
                draining = true;
                ff::avcodec_send_packet(input.VideoDecoder.get(), nullptr);
            } else if (packet->stream_index == input.Audio) {
                ff::avcodec_send_packet(input.AudioDecoder.get(), packet.get());
                while (ff::avcodec_receive_frame(input.AudioDecoder.get(), frame.get()) == 0)
                    ff::av_frame_unref(frame.get());
            } else if (packet->stream_index == input.Video) {
                ff::avcodec_send_packet(input.VideoDecoder.get(), packet.get());
            }
            ff::av_packet_unref(packet.get());
        }
        int got;
        while ((got = ff::avcodec_receive_frame(input.VideoDecoder.get(), frame.get())) == 0) {
            const bool goOn = onPicture(frame.get());
            ff::av_frame_unref(frame.get());
            if (!goOn) {
                more = false;
                break;
            }
        }
        if (draining && got != 0) {
            onPicture(nullptr);  // the end
            more = false;
        }
    }
}

// A window with a software renderer, as the player makes on the headless
// drivers and on a host's window.
struct TWindow {
    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Texture = nullptr;

    TWindow(int width, int height)
    {
        ff::SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        Window = ff::SDL_CreateWindow("reference", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
        if (Window != nullptr)
            Renderer = ff::SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
    }
    ~TWindow()
    {
        if (Texture != nullptr)
            ff::SDL_DestroyTexture(Texture);
        if (Renderer != nullptr)
            ff::SDL_DestroyRenderer(Renderer);
        if (Window != nullptr)
            ff::SDL_DestroyWindow(Window);
    }
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
};

// The picture fitted in the area by its pixel aspect, even-sided and centred.
SDL_Rect FittedRect(int areaWidth, int areaHeight, const AVFrame* picture)
{
    const AVRational sar = picture->sample_aspect_ratio;
    const double pixel = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1;
    const double aspect = picture->width * pixel / picture->height;
    int h = areaHeight;
    int w = static_cast<int>(std::nearbyint(h * aspect)) & ~1;
    if (w > areaWidth) {
        w = areaWidth;
        h = static_cast<int>(std::nearbyint(w / aspect)) & ~1;
    }
    return SDL_Rect{(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

// Converts the picture to the screen's pixels at the size it shows at and
// presents it; false when it cannot.
bool ShowPicture(TWindow& window, int areaWidth, int areaHeight, const AVFrame* picture)
{
    const SDL_Rect place = FittedRect(areaWidth, areaHeight, picture);
    const int width = std::min(picture->width, std::max(1, place.w));
    const int height = std::min(picture->height, std::max(1, place.h));
    SwsContextPtr scaler;
    if (!CacheScaler(scaler, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), width,
                     height, AV_PIX_FMT_BGRA, SWS_AREA))
        return false;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    uint8_t* out[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int outStride[4] = {width * 4, 0, 0, 0};
    ff::sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, out, outStride);
    window.Texture =
        ff::SDL_CreateTexture(window.Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (window.Texture == nullptr)
        return false;
    ff::SDL_UpdateTexture(window.Texture, nullptr, pixels.data(), width * 4);
    ff::SDL_SetRenderDrawColor(window.Renderer, 0, 0, 0, 255);
    ff::SDL_RenderClear(window.Renderer);
    ff::SDL_RenderCopy(window.Renderer, window.Texture, nullptr, &place);
    ff::SDL_RenderPresent(window.Renderer);
    return true;
}

int First(const char* path, int rounds, int areaWidth, int areaHeight)
{
    // SDL stays started from one file to the next, as in the player.
    if (areaWidth <= 0 || areaHeight <= 0 || ff::SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        const double cpu = CpuMs();
        TInput input;
        if (!OpenInput(path, false, input))
            return 1;
        TWindow window(areaWidth, areaHeight);
        if (window.Renderer == nullptr)
            return 1;
        bool shown = false;
        Decode(input, [&](const AVFrame* picture) {
            shown = picture != nullptr && ShowPicture(window, areaWidth, areaHeight, picture);
            return false;
        });
        if (!shown)
            return 1;
        std::printf("first %.3f %.3f\n", WallMs(start), CpuMs() - cpu);
    }
    ff::SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
}

int Seek(const char* path, int rounds, const std::vector<int64_t>& targets)
{
    TInput input;
    if (!OpenInput(path, false, input))
        return 1;
    for (const int64_t target_us : targets) {
        for (int round = 0; round < rounds; ++round) {
            const Clock::time_point start = Clock::now();
            const double cpu = CpuMs();
            const int64_t target = ff::av_rescale_q(target_us + input.Start_us, AVRational{1, AV_TIME_BASE},
                                                    input.VideoStream()->time_base);
            if (ff::av_seek_frame(input.Format.get(), input.Video, target, AVSEEK_FLAG_BACKWARD) < 0)
                return 1;
            ff::avcodec_flush_buffers(input.VideoDecoder.get());
            // The last picture that starts at or before the target is known
            // once one starts after it, or one starts right there.
            int64_t shown_us = -1;
            Decode(input, [&](const AVFrame* picture) {
                if (picture == nullptr)
                    return false;
                const int64_t time_us = input.PictureTime_us(picture->best_effort_timestamp);
                if (time_us > target_us + 500) {
                    // Nothing before the target: the first one after it shows.
                    if (shown_us < 0)
                        shown_us = time_us;
                    return false;
                }
                shown_us = time_us;
                return time_us < target_us - 500;
            });
            std::printf("seek %lld %.3f %.3f %lld\n", static_cast<long long>(target_us), WallMs(start), CpuMs() - cpu,
                        static_cast<long long>(shown_us));
        }
    }
    return 0;
}

int Play(const char* path, double seconds)
{
    TInput input;
    if (!OpenInput(path, true, input))
        return 1;
    Clock::time_point start;
    double cpu = 0;
    int64_t first_us = AV_NOPTS_VALUE;
    int pictures = 0;
    Decode(input, [&](const AVFrame* picture) {
        if (picture == nullptr)
            return false;
        const int64_t time_us = input.PictureTime_us(picture->best_effort_timestamp);
        if (first_us == AV_NOPTS_VALUE) {
            first_us = time_us;
            start = Clock::now();
            cpu = CpuMs();
        }
        if (WallMs(start) >= seconds * 1000)
            return false;
        ++pictures;
        // No picture is decoded before the one ahead of it is due.
        std::this_thread::sleep_until(start + std::chrono::microseconds(time_us - first_us));
        return true;
    });
    if (first_us == AV_NOPTS_VALUE)
        return 1;
    std::printf("play %d %.3f %.3f\n", pictures, WallMs(start), CpuMs() - cpu);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s first|seek|play <file> ...\n", argv[0]);
        return 2;
    }
    FFmpegLoader().SetLibraryPath(TESSARO_BENCH_LIBAV_DIR);
    if (!FFmpegLoader().LoadSet(PlayerLibraries)) {
        std::fprintf(stderr, "%s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    ff::av_log_set_level(AV_LOG_ERROR);
    const std::string mode = argv[1];
    int result = 2;
    if (mode == "first")
        result = First(argv[2], std::atoi(argv[3]), argc > 5 ? std::atoi(argv[4]) : 0, argc > 5 ? std::atoi(argv[5]) : 0);
    else if (mode == "seek") {
        std::vector<int64_t> targets;
        for (int i = 4; i < argc; ++i)
            targets.push_back(std::atoll(argv[i]));
        result = Seek(argv[2], std::atoi(argv[3]), targets);
    } else if (mode == "play")
        result = Play(argv[2], std::atof(argv[3]));
    if (result != 0)
        std::fprintf(stderr, "reference_playback %s %s: failed\n", argv[1], argv[2]);
    std::fflush(stdout);
    return result;
}
