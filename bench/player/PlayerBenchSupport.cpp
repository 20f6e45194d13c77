/*
 * Serves the player benchmarks: it loads the libraries on SDL's headless drivers, makes the
 * benchmark clips, reads the CPU and wall clocks, runs the reference program and counts pictures
 * presented. CountPresents swaps the loaded SDL_RenderPresent entry for CountingPresent. That
 * function forwards to the saved original, bumps the counter under presentLock and wakes any
 * waiters. WaitForPresentsBeyond sleeps on that same lock and condition. Only presents made after
 * CountPresents runs are counted. RunReference captures the child's standard output through a pipe
 * and splits each line into words.
 */
#include "bench/player/PlayerBenchSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sstream>

#include "bench/support/BenchClip.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"

extern char** environ;

namespace tessaro::bench {
namespace {

// The counter is atomic, so Presents reads it without the lock. It is still bumped under the lock
// so that a waiter cannot miss the notify between its check and its sleep.
std::mutex presentLock;
std::condition_variable presented;
std::atomic<uint64_t> presents{0};
decltype(ff::SDL_RenderPresent) realPresent = nullptr;

void CountingPresent(SDL_Renderer* renderer)
{
    realPresent(renderer);
    {
        std::lock_guard lock(presentLock);
        ++presents;
    }
    presented.notify_all();
}

std::string Clip(const char* name, int width, int height, int fps, int bitRate)
{
    TBenchClipShape shape;
    shape.FileName = name;
    shape.Width = width;
    shape.Height = height;
    shape.Fps = fps;
    // A key frame every two seconds: at 30 fps, one every 60 pictures.
    shape.KeyInterval = 2 * fps;
    shape.VideoBitRate = bitRate;
    shape.EncoderThreads = 0;
    return BenchClip(shape);
}

}  // namespace

bool LoadPlayerLibraries()
{
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    FFLogger()->SetTriggerEventInMainThread(false);
    FFmpegLoader().SetLibraryPath(TESSARO_BENCH_LIBAV_DIR);
    if (!FFmpegLoader().LoadSet(ConverterLibraries) || !FFmpegLoader().LoadSet(PlayerLibraries)) {
        std::fprintf(stderr, "%s\n", FFmpegLoader().LastErrMsg().c_str());
        return false;
    }
    FFLogger()->SetLogLevel(llError);
    ff::av_log_set_level(AV_LOG_ERROR);
    return true;
}

std::string Clip720p() { return Clip("play_720p25_10s.mp4", 1280, 720, 25, 4000000); }
std::string Clip1080p() { return Clip("play_1080p30_10s.mp4", 1920, 1080, 30, 8000000); }
std::string Clip2160p() { return Clip("play_2160p30_10s.mp4", 3840, 2160, 30, 20000000); }

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double WallMs()
{
    // Only differences are meaningful, since steady_clock's epoch is unspecified.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<std::vector<std::string>> RunReference(const std::vector<std::string>& args)
{
    std::vector<std::vector<std::string>> lines;
    int out[2];
    if (::pipe(out) != 0)
        return lines;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> words{TESSARO_BENCH_REFERENCE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // The output is read to its end before waitpid, so a child that fills the pipe is not left
    // blocked.
    while (spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 1;
    // A spawn failure, a signal or a nonzero exit answers empty, even when output was read.
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the reference program failed\n");
        return {};
    }
    std::istringstream input(text);
    for (std::string line; std::getline(input, line);) {
        std::istringstream words_(line);
        std::vector<std::string> split;
        for (std::string w; words_ >> w;)
            split.push_back(w);
        if (!split.empty())
            lines.push_back(split);
    }
    return lines;
}

void CountPresents()
{
    // Swapping only once keeps realPresent pointing at SDL's own function; a second swap would
    // make CountingPresent call itself.
    if (realPresent == nullptr) {
        realPresent = ff::SDL_RenderPresent;
        ff::SDL_RenderPresent = CountingPresent;
    }
}

uint64_t Presents() { return presents; }

bool WaitForPresentsBeyond(uint64_t count, int timeout_ms)
{
    std::unique_lock lock(presentLock);
    return presented.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return presents > count; });
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Upper middle for even counts: {1,2,3,4} gives 3.
    return values[values.size() / 2];
}

}  // namespace tessaro::bench
