// A batch converted from the main window (progress window, preview, tray,
// events) against the same tasks converted by the engine alone. Prints both
// wall times (median of five runs, the two kinds taking turns) and the
// window's share (goal: at most 2 %).
#include <QEventLoop>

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
#include "rules/batch/TaskOptions.h"
#include "rules/panel/PanelValues.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/TaskGlobals.h"
#include "media/converter/FFConverter.h"
#include "forms/Form_Convert.h"
#include "forms/Form_Preferences.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/UiScript.h"

namespace fs = std::filesystem;
using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 4;
constexpr int kRounds = 5;
constexpr const char* kProfile = "MPEG-4 MP4 Video (*.mp4)";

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
    for (TTree task : tasks) {
        TInputOptions input = BuildInputOptions(task, context);
        const int index = engine.AddTask(input.FileName, &input);
        TOutputOptions output = BuildOutputOptions(task, context);
        engine.SetOutputFile(index, output.FileName, &output);
    }
    QEventLoop done;
    engine.OnTerminate = [&](TCustomFFConverter*, const TTerminateInfo& info) {
        if (info.TaskIndex == -1)
            done.quit();
    };
    engine.StartTask(1);
    done.exec();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    TApplication app(argc, argv);
    // On the build's disk, as the figures so far were taken.
    test::TScratchProgramFolder programFolder("bench_batch_window", {.OnBuildDisk = true});
    const std::string folder = programFolder.Path();
    fs::create_directories(folder + "data");
    fs::copy_file(test::BinPath() + "/data/oldfilm.dat", folder + "data/oldfilm.dat");

    int result = 0;
    {
        TUiScript script;
        auto form = std::make_unique<TForm1>();
        Form_Convert = new TForm_Convert;
        Form_Preferences = new TForm_Preferences;
        Form_Preferences->Sound_complete->setChecked(false);
        Form_Preferences->ComboBox1->setCurrentIndex(1);  // Exit closes the progress window
        std::vector<std::string> files(kFiles, test::MediaPath("h264_aac.mp4"));
        script.ExpectPrompt(TPromptKind::pkOpenFiles, files);
        form->ZofButton_addClick(form->ZofButton_add);
        int32_t profile = -1;
        for (size_t i = 0; i < Profiles.size(); ++i)
            if (Profiles[i].Name == kProfile)
                profile = static_cast<int32_t>(i);
        std::vector<TTree> records;
        for (int i = 0; i < form->Tree1->RootCount(); ++i) {
            CopyProfileIntoTask(form->Tree1->RootAt(i)->Data, profile, Profiles[static_cast<size_t>(profile)]);
            records.push_back(form->Tree1->RootAt(i)->Data);
        }
        script.OnModal("Form_Convert", [](TForm&) { return mrNone; });

        std::vector<double> window, engine;
        for (int round = 0; round < kRounds; ++round) {
            EmptyFolder(folder + "Output");
            const double alone = EngineAlone(records, folder + "Output");
            engine.push_back(alone);
            EmptyFolder(folder + "Output");
            for (int i = 0; i < form->Tree1->RootCount(); ++i)
                form->Tree1->RootAt(i)->Data.State = kStateReady;
            const Clock::time_point start = Clock::now();
            form->ZofButton_RUNClick(form->ZofButton_RUN);
            window.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            form->Timer_close->stop();
        }
        const double w = Median(window), e = Median(engine);
        std::printf("bench_batch_window: %d x h264_aac.mp4 (1280x720, 2 s) to \"%s\", median of %d\n", kFiles,
                    kProfile, kRounds);
        std::printf("  engine alone        %8.3f s\n", e);
        std::printf("  from the window     %8.3f s (progress window, preview, tray)\n", w);
        std::printf("  the window's share  %+7.2f %% (goal: at most 2 %%)\n", (w - e) / e * 100);
        delete Form_Preferences;
        Form_Preferences = nullptr;
        delete Form_Convert;
        Form_Convert = nullptr;
        form.reset();
    }
    ClearProfiles();
    return result;
}
