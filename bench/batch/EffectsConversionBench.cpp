// A 10 s 1280x720 25 fps H.264+AAC clip converted from the main window with
// the default profile, once with all twelve picture effects on (Old Film with
// five scratch lines and the shipped overlay) and once with none, the two
// taking turns. Prints the median wall time of each and their ratio (goal:
// the effects at most 1.5 times the plain conversion). An argument N gives
// the number of rounds (default 3). The clip is made once and kept under
// build/bench/media.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ScratchProgramFolder.h"
#include "bench/support/BenchClip.h"
#include "TestExports.h"
#include "TestMedia.h"
#include "BatchBenchWindow.h"
#include "app/Form1.h"
#include "rules/panel/PanelValues.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/TaskGlobals.h"
#include "editing/effects/OldFilmLines.h"
#include "engine/codec/FFmpegPtr.h"
#include "engine/loader/FFmpegLoader.h"
#include "forms/Form_Convert.h"
#include "forms/Form_Preferences.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/Random.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/UiScript.h"

namespace fs = std::filesystem;
using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

// Counts user plus system CPU seconds for the whole process, so the difference taken around a run
// includes the work of every thread the conversion uses.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // For an even count this averages the two middle values: {1, 3, 5, 9} gives (3 + 5) / 2 = 4.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void EmptyFolder(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
}

// When on is false, scale 0 writes zero to every amount and HasEffect is false. When on is true,
// Old Film is 20, which matches the five scratch lines set up in main.
void SetEffects(TTree& task, bool on)
{
    task.HasEffect = on;
    task.EffectWholeFrame = true;
    const int scale = on ? 1 : 0;
    task.Brightness = 20 * scale, task.Mosaic = 4 * scale, task.Contrast = 30 * scale;
    task.Saturation = 40 * scale, task.Blur = 2 * scale, task.Sharpen = 2 * scale, task.Emboss = 1 * scale;
    task.Noise = 40 * scale, task.OldFilm = 20 * scale, task.Red = 10 * scale, task.Green = -10 * scale;
    task.Blue = 5 * scale;
}

}  // namespace

int main(int argc, char** argv)
{
    // A non-numeric or zero argument makes atoi answer 0, and max raises that to one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    TApplication app(argc, argv);
    test::TScratchProgramFolder programFolder("bench_effects_conversion", {.OnBuildDisk = true});
    const std::string folder = programFolder.Path();
    fs::create_directories(folder + "data");
    fs::copy_file(test::BinPath() + "/data/oldfilm.dat", folder + "data/oldfilm.dat");

    FFmpegLoader().SetLibraryPath(test::LibAVPath());
    // Nothing can be converted without the converter libraries, so the bench ends with 1 before
    // any window is made.
    if (!FFmpegLoader().LoadSet(ConverterLibraries)) {
        std::fprintf(stderr, "bench_effects_conversion: %s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    const std::string source = bench::Clip720p10s();
    // Clip720p10s answers empty when it cannot make the clip.
    if (source.empty())
        return 1;

    {
        bench::TBatchBenchWindow window;
        TUiScript& script = window.Script;
        TForm1* const form = window.Form.get();
        // The script answers the open-files prompt with this one clip, so the add click queues a
        // single task, and that task is root 0.
        script.ExpectPrompt(TPromptKind::pkOpenFiles, {source});
        form->ZofButton_addClick(form->ZofButton_add);
        TTree& task = form->Tree1->RootAt(0)->Data;
        const int32_t profile = DefaultProfile;
        CopyProfileIntoTask(task, profile, Profiles[static_cast<size_t>(profile)]);
        // As the effect dialog leaves them for Old Film 20: 20 div 5 + 1 lines.
        RandSeed(3);
        // The fixed seed draws the same five lines on every run of the bench, so the Old Film work
        // is the same each time.
        OldFilmLines->clear();
        for (int i = 0; i < 5; ++i)
            OldFilmLines->emplace_back(new TOLDLine(Random(bench::kClipWidth), 10 + Random(90), (Random(10) - 5) / 5.0, 0));

        // Every round adds one entry to each of these lists: wall seconds and CPU seconds, with
        // and without effects.
        std::vector<double> with, without, withCpu, withoutCpu;
        for (int round = 0; round < rounds; ++round)
            // Take turns, so that a change of the machine's load hits both.
            for (int k = 0; k < 2; ++k) {
                // Round 0 runs the effects first and round 1 runs the plain conversion first, so
                // the kind that goes first alternates from round to round.
                const bool effects = (round + k) % 2 == 0;
                // Each run starts with an empty output folder.
                EmptyFolder(folder + "Output");
                SetEffects(task, effects);
                // Setting the state before each start means the Done check after the run can only
                // pass for this run, not for a Done left from an earlier one.
                task.State = kStateReady;
                const Clock::time_point start = Clock::now();
                const double cpuStart = CpuSeconds();
                form->ZofButton_RUNClick(form->ZofButton_RUN);
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                (effects ? withCpu : withoutCpu).push_back(CpuSeconds() - cpuStart);
                form->Timer_close->stop();
                // A run that did not end Done stops the bench with 1 and prints no figures.
                if (task.State != kStateDone) {
                    std::fprintf(stderr, "bench_effects_conversion: the conversion did not finish\n");
                    return 1;
                }
                (effects ? with : without).push_back(seconds);
            }
        // The ratio printed below is w / n: for example, 6.0 s with effects and 4.0 s without
        // gives 1.50, which is exactly the goal.
        const double w = Median(with), n = Median(without);
        std::printf("bench_effects_conversion: %d s %dx%d %d fps H.264+AAC to \"%s\", median of %d\n", bench::kClipSeconds,
                    bench::kClipWidth, bench::kClipHeight, bench::kClipFps, Profiles[static_cast<size_t>(profile)].Name.c_str(), rounds);
        // Frames per second is the clip's frames divided by the median time: 10 s × 25 fps = 250
        // frames, so a median of 5 s prints 50.0.
        std::printf("  no effects               %7.2f s (%.1f frames/s), CPU %.2f s\n", n, bench::kClipSeconds * bench::kClipFps / n,
                    Median(withoutCpu));
        std::printf("  all twelve with Old Film %7.2f s (%.1f frames/s), CPU %.2f s\n", w, bench::kClipSeconds * bench::kClipFps / w,
                    Median(withCpu));
        std::printf("  with / without           %7.2f (goal: at most 1.5)\n", w / n);
    }
    // This runs after the block above has closed, so the window and its forms are already
    // destroyed when the profiles are cleared.
    ClearProfiles();
    return 0;
}
