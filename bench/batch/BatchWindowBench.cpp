// A batch converted from the main window (progress window, preview, tray,
// events) against the same tasks converted by the engine alone, on four 2 s
// clips and on four 10 s clips. Prints both wall times of each (medians of
// nine and seven rounds, the two kinds taking turns) and the window's share
// (goals: at most 10 % on the 2 s clips, at most 2 % on the 10 s clips).
//
// "--load" keeps every usable core busy with a spinning thread of normal
// priority while it measures, for the figures of a loaded machine;
// "--rounds N" measures N rounds of each case, for a finer figure.
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ScratchProgramFolder.h"
#include "TestMedia.h"
#include "BatchBenchWindow.h"
#include "app/Form1.h"
#include "bench/support/BenchClip.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/transcode/pipeline/FrameStage.h"
#include "forms/Form_Convert.h"
#include "forms/Form_Preferences.h"
#include "media/converter/FFConverter.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/UiScript.h"
#include "rules/batch/TaskOptions.h"
#include "rules/panel/PanelValues.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/TaskGlobals.h"

namespace fs = std::filesystem;
using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 4;
constexpr const char* kProfile = "MPEG-4 MP4 Video (*.mp4)";

struct TBenchCase {
    std::string Clip;
    const char* Shape;  // as the header names it
    double Goal_percent;
    int Rounds;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void EmptyFolder(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
}

// The same records through the engine alone, with the window's option rules.
double EngineAlone(const std::vector<TTree>& tasks, const std::string& outputFolder)
{
    TFFConverter engine;
    engine.LoadAVLib(ProgramFolder() + "LibAV");
    TTaskOptionContext context;
    context.OutputFolder = outputFolder;
    context.ProgramFolder = ProgramFolder();
    // From the first task added, as the window's start command counts.
    const Clock::time_point start = Clock::now();
    int n = 0;
    for (TTree task : tasks) {
        TInputOptions input = BuildInputOptions(task, context);
        const int index = engine.AddTask(input.FileName, &input);
        TOutputOptions output = BuildOutputOptions(task, context);
        // A name of its own per task, as the window's planning gives them:
        // a task never writes over an output another one made.
        const fs::path name(output.FileName);
        output.FileName =
            (name.parent_path() / (name.stem().string() + "_" + std::to_string(n++) + name.extension().string()))
                .string();
        engine.SetOutputFile(index, output.FileName, &output);
    }
    QEventLoop done;
    bool allConverted = true;
    engine.OnTerminate = [&](TCustomFFConverter*, const TTerminateInfo& info) {
        if (info.TaskIndex >= 0 && (info.Exception || !info.Finished))
            allConverted = false;
        if (info.TaskIndex == -1)
            done.quit();
    };
    engine.StartTask(1);
    done.exec();
    if (!allConverted)
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Both kinds over the clips of one case, taking turns; false when a task of
// the window's batch did not end "Done".
bool Measure(TForm1& form, TUiScript& script, const TBenchCase& bench, const std::string& folder)
{
    form.Clear1Click(nullptr);
    script.ExpectPrompt(TPromptKind::pkOpenFiles, std::vector<std::string>(kFiles, bench.Clip));
    form.ZofButton_addClick(form.ZofButton_add);
    int32_t profile = -1;
    for (size_t i = 0; i < Profiles.size(); ++i)
        if (Profiles[i].Name == kProfile)
            profile = static_cast<int32_t>(i);
    std::vector<TTree> records;
    for (int i = 0; i < form.Tree1->RootCount(); ++i) {
        CopyProfileIntoTask(form.Tree1->RootAt(i)->Data, profile, Profiles[static_cast<size_t>(profile)]);
        records.push_back(form.Tree1->RootAt(i)->Data);
    }

    // Both kinds each round, taking turns at going first, so that a drift of
    // the machine or a cost of going second hits them alike; the share is
    // the median of the rounds' own ratios.
    std::vector<double> window, engine, ratios;
    for (int round = 0; round < bench.Rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            EmptyFolder(folder + "Output");
            if ((turn == 0) == (round % 2 == 0)) {
                engine.push_back(EngineAlone(records, folder + "Output"));
                if (engine.back() < 0) {
                    std::fprintf(stderr, "bench_batch_window: a task of the engine's batch did not finish\n");
                    return false;
                }
                continue;
            }
            for (int i = 0; i < form.Tree1->RootCount(); ++i)
                form.Tree1->RootAt(i)->Data.State = kStateReady;
            const Clock::time_point start = Clock::now();
            form.ZofButton_RUNClick(form.ZofButton_RUN);
            window.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            form.Timer_close->stop();
            for (int i = 0; i < form.Tree1->RootCount(); ++i)
                if (form.Tree1->RootAt(i)->Data.State != kStateDone) {
                    std::fprintf(stderr, "bench_batch_window: a task of the window's batch did not finish\n");
                    return false;
                }
        }
        ratios.push_back(window.back() / engine.back());
    }
    std::printf("bench_batch_window: %d x %s (1280x720, %s) to \"%s\", median of %d\n", kFiles,
                fs::path(bench.Clip).filename().c_str(), bench.Shape, kProfile, bench.Rounds);
    std::printf("  engine alone        %8.3f s\n", Median(engine));
    std::printf("  from the window     %8.3f s (progress window, preview, tray)\n", Median(window));
    std::printf("  the window's share  %+7.2f %% (goal: at most %g %%)\n", (Median(ratios) - 1) * 100,
                bench.Goal_percent);
    std::fflush(stdout);
    return true;
}

// One spinning thread per usable core while it lives.
class TMachineLoad {
public:
    explicit TMachineLoad(bool on)
    {
        if (!on)
            return;
        for (int i = 0; i < UsableCores(); ++i)
            threads_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~TMachineLoad()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace

int main(int argc, char** argv)
{
    bool loaded = false;
    int rounds = 0;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--load") == 0)
            loaded = true;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    TApplication app(argc, argv);
    // On the build's disk, as the figures so far were taken.
    test::TScratchProgramFolder programFolder("bench_batch_window", {.OnBuildDisk = true});
    const std::string folder = programFolder.Path();
    fs::create_directories(folder + "data");
    fs::copy_file(test::BinPath() + "/data/oldfilm.dat", folder + "data/oldfilm.dat");

    FFmpegLoader().SetLibraryPath(test::LibAVPath());
    if (!FFmpegLoader().LoadSet(ConverterLibraries)) {
        std::fprintf(stderr, "bench_batch_window: %s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    const std::string longClip = bench::Clip720p10s();
    if (longClip.empty())
        return 1;
    const TBenchCase cases[] = {{test::MediaPath("h264_aac.mp4"), "2 s", 10, rounds > 0 ? rounds : 9},
                                {longClip, "10 s", 2, rounds > 0 ? rounds : 7}};

    int result = 0;
    {
        bench::TBatchBenchWindow window;
        TUiScript& script = window.Script;
        TForm1* const form = window.Form.get();
        if (loaded)
            std::printf("bench_batch_window: every core kept busy by a spinning thread\n");
        TMachineLoad load(loaded);
        for (const TBenchCase& bench : cases)
            if (!Measure(*form, script, bench, folder)) {
                result = 1;
                break;
            }
    }
    ClearProfiles();
    return result;
}
