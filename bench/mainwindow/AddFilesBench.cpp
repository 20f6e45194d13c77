// Adding 200 small files to the main window: each is probed once, and the
// window pumps its events between files. Prints the probe's own time per
// file, the window's time per file, the difference (the goal: at most 1 ms),
// and the longest stretch in which the event loop did not run.
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ScratchProgramFolder.h"
#include "TestMedia.h"
#include "app/Form1.h"
#include "rules/profiles/Profiles.h"
#include "media/probe/AVProbe.h"
#include "platform/ui/Application.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/UiScript.h"

namespace fs = std::filesystem;
using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 200;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The facts adding a file reads, as the window reads them.
void ProbeLikeTheWindow(TAVProbe& probe, const std::string& path)
{
    if (probe.LoadFile(path)) {
        std::string text;
        probe.GetFileInfoText(text);
        TFileStreamInfo file;
        probe.GetFileStreamInfo(file);
        if (probe.VideoStreamCount() > 0) {
            TVideoStreamInfo video;
            probe.GetVideoStreamInfo(video);
        }
    }
    probe.CloseFile();
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    TApplication app(argc, argv);

    // On the build's disk, as the figures so far were taken.
    test::TScratchProgramFolder programFolder("bench_add_files", {.OnBuildDisk = true});
    const std::string folder = programFolder.Path();
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        files.push_back(folder + "clip_" + std::to_string(i) + ".avi");
        fs::copy_file(test::MediaPath("mpeg4_mp3.avi"), files.back());
    }

    int result = 0;
    {
        TUiScript script;
        TForm1 form;
        if (!form.Created()) {
            std::fprintf(stderr, "bench_add_files: the main window could not start\n");
            return 1;
        }
        // The probe alone, warmed up once, then over every file.
        TAVProbe probe;
        probe.LoadAVLib(folder + "LibAV");
        ProbeLikeTheWindow(probe, files.front());
        Clock::time_point start = Clock::now();
        for (const std::string& f : files)
            ProbeLikeTheWindow(probe, f);
        const double probeMs = MsSince(start) / kFiles;

        // The window: the event loop's turns are seen through a 1 ms timer.
        std::vector<Clock::time_point> turns;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] { turns.push_back(Clock::now()); });
        tick.start();
        script.ExpectPrompt(TPromptKind::pkOpenFiles, files);
        start = Clock::now();
        turns.push_back(start);
        form.ZofButton_addClick(form.ZofButton_add);
        const Clock::time_point end = Clock::now();
        turns.push_back(end);
        tick.stop();
        const double windowMs = std::chrono::duration<double, std::milli>(end - start).count() / kFiles;
        double longestPause = 0;
        for (size_t i = 1; i < turns.size(); ++i)
            longestPause =
                std::max(longestPause, std::chrono::duration<double, std::milli>(turns[i] - turns[i - 1]).count());

        std::printf("bench_add_files: %d files, %d tasks\n", kFiles, form.Tree1->RootCount());
        std::printf("  probe alone      %8.3f ms per file\n", probeMs);
        std::printf("  adding to window %8.3f ms per file\n", windowMs);
        std::printf("  window overhead  %8.3f ms per file (goal: at most 1 ms)\n", windowMs - probeMs);
        std::printf("  longest pause of the event loop %.1f ms (%zu turns)\n", longestPause, turns.size() - 2);
        result = form.Tree1->RootCount() == kFiles ? 0 : 1;
    }
    ClearProfiles();
    return result;
}
