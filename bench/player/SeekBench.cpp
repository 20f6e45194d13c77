// From a seek to the picture at its target, in a generated 10 s 1080p30
// H.264+AAC clip with one key frame every 250 pictures (at 0 and 8.33 s):
// the player opened paused (SDL offscreen video, dummy audio unless set
// otherwise), each target sought five times. A seek decodes from the key
// frame before the target up to it, so its time grows with the distance from
// that key frame. The clip is made once and kept under build/bench/media.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/BenchClip.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "media/player/FFPlayer.h"
#include "platform/core/MainThread.h"

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

constexpr int Fps = 30;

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
    bench::TBenchClipShape shape;
    shape.FileName = "long_gop_1080p30_10s.mp4";
    shape.Width = 1920;
    shape.Height = 1080;
    shape.Fps = Fps;
    shape.KeyInterval = 250;
    shape.SceneCutKeys = false;
    shape.VideoBitRate = 8000000;
    const std::string clip = bench::BenchClip(shape);
    if (clip.empty())
        return 1;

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
