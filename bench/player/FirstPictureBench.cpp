// From Open to the first picture on the screen, against the reference
// program's open and first picture shown (bench/reference) measured in the
// same run, on generated 10 s clips at 720p, 1080p and 2160p: the player on
// SDL's offscreen video and dummy audio, ten opens each, stopped between
// them. Both show the picture in a window the size of the main window's
// player panel, where the program shows it. CPU is the whole process's over
// that time.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/player/PlayerBenchSupport.h"
#include "media/player/FFPlayer.h"

int main()
{
    using namespace tessaro;
    if (!bench::LoadPlayerLibraries())
        return 1;
    constexpr int Rounds = 10;
    constexpr int PanelWidth = 280, PanelHeight = 209;
    struct TClip {
        const char* Name;
        std::string Path;
    };
    const TClip clips[] = {{"720p25", bench::Clip720p()}, {"1080p30", bench::Clip1080p()}, {"2160p30", bench::Clip2160p()}};
    TFFPlayer player;
    player.TriggerEventInMainThread = false;
    player.ScreenWidth = PanelWidth;
    player.ScreenHeight = PanelHeight;
    bench::CountPresents();
    int result = 0;
    for (const TClip& clip : clips) {
        if (clip.Path.empty())
            return 1;
        std::vector<double> refWall, refCpu, wall, cpu;
        // Round by round, the reference and then the player: on a shared
        // machine both see the same load. The reference's first open in its
        // process warms what the player's process has warm; its second counts.
        const std::vector<std::string> reference{"first", clip.Path, "2", std::to_string(PanelWidth),
                                                 std::to_string(PanelHeight)};
        for (int round = 0; round < Rounds && result == 0; ++round) {
            const auto lines = bench::RunReference(reference);
            if (lines.empty() || lines.back().size() < 3 || lines.back()[0] != "first") {
                result = 1;
                break;
            }
            refWall.push_back(std::atof(lines.back()[1].c_str()));
            refCpu.push_back(std::atof(lines.back()[2].c_str()));
            const uint64_t shown = bench::Presents();
            const double start = bench::WallMs(), cpu0 = bench::ProcessCpuMs();
            if (!player.Open(clip.Path, 0, false) || !bench::WaitForPresentsBeyond(shown, 10000)) {
                std::fprintf(stderr, "bench_player_first_picture: %s: %s\n", clip.Name, player.LastErrMsg().c_str());
                result = 1;
                break;
            }
            wall.push_back(bench::WallMs() - start);
            cpu.push_back(bench::ProcessCpuMs() - cpu0);
            player.Stop(true);
        }
        if (wall.empty() || refWall.empty()) {
            result = 1;
            continue;
        }
        const double w = bench::Median(wall), rw = bench::Median(refWall);
        const double c = bench::Median(cpu), rc = bench::Median(refCpu);
        std::printf("%-8s first picture: player %6.1f ms %6.1f ms CPU, reference %6.1f ms %6.1f ms CPU: %.2fx wall, "
                    "%.2fx CPU\n",
                    clip.Name, w, c, rw, rc, w / rw, c / rc);
    }
    return result;
}
