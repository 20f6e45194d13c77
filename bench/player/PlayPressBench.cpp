// From pressing play in the main window's player panel to the first picture
// on screen, for the 720p clip and a small one: the main window built headless
// (Qt offscreen, SDL offscreen video and dummy audio unless set otherwise),
// ten presses each, the player stopped between them. Goal: under 300 ms for
// the 720p clip.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ScratchProgramFolder.h"
#include "TestMedia.h"
#include "app/Form1.h"
#include "rules/tasks/TaskGlobals.h"
#include "forms/Form_Preferences.h"
#include "media/player/FFPlayer.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Application.h"

using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct TRound {
    double Open_ms = 0;   // the play command's own time (Open included)
    double First_ms = 0;  // until the first picture is shown
};

bool Measure(TForm1& window, const std::string& clip, TRound& round)
{
    PreviewFile = test::MediaPath(clip);
    TFFPlayer& player = window.Player();
    const Clock::time_point start = Clock::now();
    window.ZofButton_playClick(nullptr);
    round.Open_ms = Ms(Clock::now() - start);
    if (!player.Playing()) {
        std::fprintf(stderr, "bench_player_play: %s\n", player.LastErrMsg().c_str());
        return false;
    }
    int64_t pts = -1;
    const bool shown = WaitPumping([&] { player.GetCurrentFrame(pts); return pts >= 0; }, 1, 5000);
    round.First_ms = Ms(Clock::now() - start);
    window.ZofButton_stopClick(nullptr);
    WaitPumping([&] { return !player.Playing() && window.ZofButton_play->isEnabled(); }, 5, 5000);
    return shown;
}

void Report(const char* clip, std::vector<TRound> rounds)
{
    auto firstOf = [](const TRound& r) { return r.First_ms; };
    std::sort(rounds.begin(), rounds.end(), [&](const TRound& a, const TRound& b) { return firstOf(a) < firstOf(b); });
    const TRound& median = rounds[rounds.size() / 2];
    std::printf("%-16s play to first picture: min %6.1f ms  median %6.1f ms  max %6.1f ms  (play command %5.1f ms)\n",
                clip, rounds.front().First_ms, median.First_ms, rounds.back().First_ms, median.Open_ms);
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    TApplication app(argc, argv);

    // On the build's disk, as the figures so far were taken.
    test::TScratchProgramFolder programFolder("bench-player", {.OnBuildDisk = true});
    auto preferences = std::make_unique<TForm_Preferences>();
    Form_Preferences = preferences.get();
    int result = 0;
    {
        TForm1 window;
        if (!window.Created()) {
            std::fprintf(stderr, "bench_player_play: the main window was not created\n");
            return 1;
        }
        for (const char* clip : {"h264_aac.mp4", "mpeg4_mp3.avi"}) {
            std::vector<TRound> rounds(10);
            for (TRound& round : rounds)
                if (!Measure(window, clip, round))
                    result = 1;
            Report(clip, rounds);
        }
    }
    Form_Preferences = nullptr;
    return result;
}
