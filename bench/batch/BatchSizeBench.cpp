// Batches of 10, 100 and 1000 tiny tasks (0.5 s, 64x48) converted from the
// main window as the start command drives it. Prints, for each, the peak
// resident memory and the most descriptors open while it ran, the resident
// memory once it is over, and after Edit > Clear. A task holds its files only
// while it runs, so the descriptors stay flat in the number of tasks, and so
// should the memory after Clear.
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ScratchProgramFolder.h"
#include "TestMedia.h"
#include "BatchBenchWindow.h"
#include "app/Form1.h"
#include "engine/loader/FFmpegLoader.h"
#include "forms/Form_Convert.h"
#include "forms/Form_Preferences.h"
#include "media/converter/FFConverter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/UiScript.h"
#include "rules/panel/PanelValues.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/TaskGlobals.h"

namespace fs = std::filesystem;
using namespace tessaro;

namespace {

constexpr const char* kProfile = "MPEG-4 MP4 Video (*.mp4)";

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

// Starts the peak (VmHWM) again from what is resident now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (dirent* entry = ::readdir(dir))
            count += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return count - 1;  // the listing's own
}

// The most descriptors open while it lives, looked at every millisecond.
class TDescriptorWatch {
public:
    TDescriptorWatch()
        : thread_([this] {
              while (!stop_) {
                  peak_ = std::max(peak_.load(), OpenDescriptors());
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~TDescriptorWatch() { Stop(); }
    int Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return peak_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> peak_{0};
    std::thread thread_;
};

struct TFigures {
    int Tasks = 0;
    int Done = 0;
    long PeakKiB = 0, AfterKiB = 0, ClearedKiB = 0;
    int PeakDescriptors = 0, Descriptors = 0;
    double Seconds = 0;
};

TFigures Measure(TForm1& form, TUiScript& script, int tasks)
{
    TFigures f;
    f.Tasks = tasks;
    form.Clear1Click(nullptr);
    script.ExpectPrompt(TPromptKind::pkOpenFiles, std::vector<std::string>(tasks, test::MediaPath("tiny_64x48.mp4")));
    form.ZofButton_addClick(form.ZofButton_add);
    int32_t profile = -1;
    for (size_t i = 0; i < Profiles.size(); ++i)
        if (Profiles[i].Name == kProfile)
            profile = static_cast<int32_t>(i);
    for (int i = 0; i < form.Tree1->RootCount(); ++i)
        CopyProfileIntoTask(form.Tree1->RootAt(i)->Data, profile, Profiles[static_cast<size_t>(profile)]);
    f.Descriptors = OpenDescriptors();
    ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    {
        TDescriptorWatch watch;
        form.ZofButton_RUNClick(form.ZofButton_RUN);
        f.PeakDescriptors = watch.Stop();
    }
    f.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    form.Timer_close->stop();
    f.PeakKiB = StatusKiB("VmHWM");
    f.AfterKiB = StatusKiB("VmRSS");
    for (int i = 0; i < form.Tree1->RootCount(); ++i)
        f.Done += form.Tree1->RootAt(i)->Data.State == kStateDone;
    form.Clear1Click(nullptr);
    f.ClearedKiB = StatusKiB("VmRSS");
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    TApplication app(argc, argv);
    test::TScratchProgramFolder programFolder("bench_batch_size", {.OldFilm = true});
    FFmpegLoader().SetLibraryPath(test::LibAVPath());
    if (!FFmpegLoader().LoadSet(ConverterLibraries)) {
        std::fprintf(stderr, "bench_batch_size: %s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    int result = 0;
    {
        bench::TBatchBenchWindow window;
        TUiScript& script = window.Script;
        TForm1* const form = window.Form.get();
        const long startKiB = StatusKiB("VmRSS");
        std::printf("bench_batch_size: tiny_64x48.mp4 (0.5 s) to \"%s\" from the window; resident %ld MiB at the "
                    "start\n",
                    kProfile, startKiB / 1024);
        std::printf("  %5s %6s %9s %10s %14s %12s %12s %8s\n", "tasks", "done", "fds idle", "fds peak",
                    "peak RSS MiB", "after MiB", "cleared MiB", "time s");
        for (const int tasks : {10, 100, 1000}) {
            const TFigures f = Measure(*form, script, tasks);
            std::printf("  %5d %6d %9d %10d %14.1f %12.1f %12.1f %8.1f\n", f.Tasks, f.Done, f.Descriptors,
                        f.PeakDescriptors, f.PeakKiB / 1024.0, f.AfterKiB / 1024.0, f.ClearedKiB / 1024.0,
                        f.Seconds);
            std::fflush(stdout);
            for (const auto& entry : fs::directory_iterator(programFolder.Path() + "Output"))
                fs::remove_all(entry.path());
            if (f.Done != f.Tasks)
                result = 1;
        }
    }
    ClearProfiles();
    return result;
}
