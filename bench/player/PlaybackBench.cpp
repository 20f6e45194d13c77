// Playing in real time, against the reference program decoding the same
// file in real time (bench/reference: pictures and sound, same decoder
// threads, never ahead of a picture's time) measured in the same run: 8 s
// from the first picture of generated 10 s 1080p30 and 2160p30 clips, twice
// each. The player shows into an area of the main window's panel size
// (280 x 209) on SDL's offscreen video and dummy audio. Pictures shown are
// those presented on its renderer; CPU is the whole process's.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/player/PlayerBenchSupport.h"
#include "media/player/FFPlayer.h"

int main()
{
    using namespace tessaro;
    if (!bench::LoadPlayerLibraries())
        return 1;
    constexpr double Seconds = 8.0;
    constexpr int Rounds = 2;
    struct TClip {
        const char* Name;
        std::string Path;
    };
    const TClip clips[] = {{"1080p30", bench::Clip1080p()}, {"2160p30", bench::Clip2160p()}};
    TFFPlayer player;
    player.TriggerEventInMainThread = false;
    bench::CountPresents();
    int result = 0;
    for (const TClip& clip : clips) {
        if (clip.Path.empty())
            return 1;
        std::vector<double> refShown, refCpu, shown, cpu;
        for (int round = 0; round < Rounds; ++round) {
            for (const auto& line : bench::RunReference({"play", clip.Path, std::to_string(Seconds)}))
                if (line.size() >= 4 && line[0] == "play") {
                    refShown.push_back(std::atof(line[1].c_str()) * 1000 / std::atof(line[2].c_str()));
                    refCpu.push_back(std::atof(line[3].c_str()) / std::atof(line[2].c_str()) * 100);
                }
            player.ScreenWidth = 280;
            player.ScreenHeight = 209;
            const uint64_t before = bench::Presents();
            if (!player.Open(clip.Path, 0, false) || !bench::WaitForPresentsBeyond(before, 10000)) {
                std::fprintf(stderr, "bench_player_playback: %s: %s\n", clip.Name, player.LastErrMsg().c_str());
                result = 1;
                break;
            }
            const uint64_t first = bench::Presents();
            const double start = bench::WallMs(), cpu0 = bench::ProcessCpuMs();
            std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
            const double elapsed = bench::WallMs() - start;
            shown.push_back((bench::Presents() - first) * 1000 / elapsed);
            cpu.push_back((bench::ProcessCpuMs() - cpu0) / elapsed * 100);
            player.Stop(true);
        }
        if (shown.empty() || refShown.empty()) {
            result = 1;
            continue;
        }
        const double s = bench::Median(shown), rs = bench::Median(refShown);
        const double c = bench::Median(cpu), rc = bench::Median(refCpu);
        std::printf("%-8s playback: player shows %5.1f pictures/s at %5.1f %% CPU, reference decodes %5.1f/s at %5.1f "
                    "%% CPU: %.2f of its pictures, %.2fx CPU\n",
                    clip.Name, s, c, rs, rc, s / rs, c / rc);
    }
    return result;
}
