// From a seek to the picture at its target, against the reference program
// (bench/reference: the library's seek to the key frame before the target
// and decoding up to the target, same decoder threads) measured in the same
// run: a generated 10 s 1080p30 H.264+AAC clip with one key frame every 250
// pictures (at 0 and 8.33 s), the player opened paused on SDL's offscreen
// video and dummy audio. Targets near, mid and far from their key frame, each
// sought five times from elsewhere. The player's time ends with its report of
// the shown picture's time (it reports a paused seek's position once its
// picture is on the screen); CPU is the whole process's over that time.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bench/player/PlayerBenchSupport.h"
#include "bench/support/BenchClip.h"
#include "media/player/FFPlayer.h"

namespace {

using namespace tessaro;

constexpr int Fps = 30;
constexpr int Rounds = 5;

// The picture on screen at Target: the last one that starts at or before it.
bool AtTarget(int64_t pts, int64_t target) { return pts <= target + 1000 && pts > target - 1000000 / Fps - 1000; }

// The player's position reports, delivered on its event thread.
struct TReports {
    std::mutex Lock;
    std::condition_variable Arrived;
    int64_t Last = -1;

    void Attach(TFFPlayer& player)
    {
        player.OnPosition = [this](TCustomPlayer*, int64_t pts) {
            {
                std::lock_guard lock(Lock);
                Last = pts;
            }
            Arrived.notify_all();
        };
    }
    bool WaitFor(int64_t target, int timeout_ms)
    {
        std::unique_lock lock(Lock);
        return Arrived.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return AtTarget(Last, target); });
    }
};

struct TFigures {
    std::vector<double> Wall, Cpu;
};

}  // namespace

int main()
{
    if (!bench::LoadPlayerLibraries())
        return 1;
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

    struct TTarget {
        int64_t Time_us;
        const char* Distance;
    };
    const TTarget targets[] = {{8400000, "near"}, {2000000, "mid "}, {5000000, "mid "}, {8200000, "far "}};

    TFFPlayer player;
    player.TriggerEventInMainThread = false;
    TReports reports;
    reports.Attach(player);
    bench::CountPresents();
    if (!player.Open(clip, 0, true) || !bench::WaitForPresentsBeyond(0, 10000)) {
        std::fprintf(stderr, "bench_player_seek: %s\n", player.LastErrMsg().c_str());
        return 1;
    }
    int result = 0;
    for (const TTarget& target : targets) {
        TFigures reference, ours;
        for (const auto& line : bench::RunReference({"seek", clip, std::to_string(Rounds), std::to_string(target.Time_us)}))
            if (line.size() >= 4 && line[0] == "seek") {
                reference.Wall.push_back(std::atof(line[2].c_str()));
                reference.Cpu.push_back(std::atof(line[3].c_str()));
            }
        for (int round = 0; round < Rounds; ++round) {
            // Away first, so that every seek has its way to go.
            const int64_t away = target.Time_us < 5000000 ? 9500000 : 500000;
            player.Seek(0, away);
            reports.WaitFor(away, 10000);
            const double start = bench::WallMs(), cpu = bench::ProcessCpuMs();
            player.Seek(0, target.Time_us);
            if (!reports.WaitFor(target.Time_us, 10000)) {
                std::fprintf(stderr, "bench_player_seek: no picture at %.3f s\n", target.Time_us / 1e6);
                result = 1;
                break;
            }
            ours.Wall.push_back(bench::WallMs() - start);
            ours.Cpu.push_back(bench::ProcessCpuMs() - cpu);
        }
        if (ours.Wall.empty() || reference.Wall.empty()) {
            result = 1;
            continue;
        }
        const double wall = bench::Median(ours.Wall), refWall = bench::Median(reference.Wall);
        const double cpuMs = bench::Median(ours.Cpu), refCpu = bench::Median(reference.Cpu);
        std::printf("1080p30 seek to %.1f s (%s its key frame): player %6.1f ms %6.1f ms CPU, reference %6.1f ms "
                    "%6.1f ms CPU: %.2fx wall, %.2fx CPU\n",
                    target.Time_us / 1e6, target.Distance, wall, cpuMs, refWall, refCpu, wall / refWall, cpuMs / refCpu);
    }
    player.Stop(true);
    return result;
}
