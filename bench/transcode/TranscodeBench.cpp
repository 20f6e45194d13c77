// Converts a generated 60 s 1920x1080 30 fps H.264+AAC clip through the job,
// once with the pipelined body and once with the single-thread body, each in
// a process of its own, and prints wall time, real-time factor, CPU time and
// peak memory of both, for two conversions: to H.264 1024x600 at 1500 kbit/s
// with AAC 128 kbit/s 44.1 kHz stereo in MP4 (a video path), and to MP3
// 192 kbit/s (sound only: the pictures are read and left alone). An argument
// N repeats each pair N times and prints the medians. The source clip is made
// once and kept under build/bench/media.
//
// "bench_transcode one <video|audio> <pipelined|single>" runs one conversion
// in this process, for a tool that watches it (strace -f -c, perf stat).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/support/BenchClip.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/CustomFFmpeg.h"

namespace {

using namespace tessaro;
namespace fs = std::filesystem;

constexpr int SourceSeconds = 60;

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

struct Figures {
    double Wall = 0, Cpu = 0, PeakMiB = 0, SizeMiB = 0;
};

using TOptionList = std::vector<std::pair<const char*, const char*>>;

struct TCase {
    const char* Name;
    const char* Title;
    const char* Output;  // file name under the bench media folder
    const char* SingleOutput;
    TOptionList Options;
};

const TCase Cases[] = {
    {"video", "transcode 60 s 1080p30 H.264+AAC -> H.264 1024x600 1500k + AAC 128k 44.1 kHz MP4",
     "converted_1024x600.mp4", "converted_1024x600_single.mp4",
     {{"vcodec", "libx264"}, {"s", "1024x600"}, {"b", "1500000"}, {"acodec", "aac"}, {"ab", "128000"},
      {"ar", "44100"}, {"ac", "2"}}},
    {"audio", "transcode 60 s 1080p30 H.264+AAC -> MP3 192k (sound only)", "converted_192k.mp3",
     "converted_192k_single.mp3", {{"vn", "1"}, {"acodec", "libmp3lame"}, {"ab", "192000"}}},
};

// The conversion in this (child) process; the exit code tells success.
int Convert(const std::string& source, const std::string& output, const TOptionList& options, bool pipelined)
{
    TCustomFFmpeg job(4);
    job.Reset();
    if (!job.OpenInputFile(source)) {
        std::fprintf(stderr, "%s\n", job.LastErrMsg.c_str());
        return 1;
    }
    for (auto& [name, value] : options)
        job.ParseOption(name, value);
    if (job.OpenOutputFile(output, false) < 0) {
        std::fprintf(stderr, "%s\n", job.LastErrMsg.c_str());
        return 1;
    }
    job.PipelinedBody = pipelined;
    job.Start(false);
    if (job.ExceptionRaised) {
        std::fprintf(stderr, "conversion failed: %s\n", job.ExceptionMsg.c_str());
        return 1;
    }
    return 0;
}

// Runs one conversion in a child process: its own CPU time and peak memory.
bool Measure(const std::string& source, const std::string& output, const TOptionList& options, bool pipelined,
             Figures& figures)
{
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(Convert(source, output, options, pipelined));
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    figures.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.Cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    figures.PeakMiB = usage.ru_maxrss / 1024.0;
    figures.SizeMiB = fs::file_size(output) / 1048576.0;
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Figures Medians(const std::vector<Figures>& runs)
{
    auto pick = [&](double Figures::*field) {
        std::vector<double> values;
        for (auto& r : runs)
            values.push_back(r.*field);
        return Median(values);
    };
    return {pick(&Figures::Wall), pick(&Figures::Cpu), pick(&Figures::PeakMiB), pick(&Figures::SizeMiB)};
}

void Print(const char* name, const Figures& f, unsigned cores)
{
    std::printf("  %-14s wall %6.2f s  %5.2fx real time  CPU %6.2f s (%.1f of %u cores)  peak %6.1f MiB  output %.1f MiB\n",
                name, f.Wall, SourceSeconds / f.Wall, f.Cpu, f.Cpu / f.Wall, cores, f.PeakMiB, f.SizeMiB);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool one = argc == 4 && std::strcmp(argv[1], "one") == 0;
    const int repeats = !one && argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    FFLogger()->SetTriggerEventInMainThread(false);
    FFmpegLoader().SetLibraryPath(TESSARO_BENCH_LIBAV_DIR);
    if (!FFmpegLoader().LoadSet(ConverterLibraries)) {
        std::fprintf(stderr, "%s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    FFLogger()->SetLogLevel(llError);
    fs::create_directories(TESSARO_BENCH_MEDIA_DIR);
    bench::TBenchClipShape shape;
    shape.FileName = "source_1080p30_60s.mp4";
    shape.Width = 1920;
    shape.Height = 1080;
    shape.Fps = 30;
    shape.Seconds = SourceSeconds;
    shape.KeyInterval = 60;
    shape.VideoBitRate = 8000000;
    shape.EncoderThreads = 0;
    const std::string source = bench::BenchClip(shape);
    if (source.empty())
        return 1;
    const std::string media = std::string(TESSARO_BENCH_MEDIA_DIR) + "/";
    if (one) {
        for (const TCase& c : Cases)
            if (std::strcmp(c.Name, argv[2]) == 0) {
                const bool pipe = std::strcmp(argv[3], "pipelined") == 0;
                return Convert(source, media + (pipe ? c.Output : c.SingleOutput), c.Options, pipe);
            }
        std::fprintf(stderr, "usage: %s one <video|audio> <pipelined|single>\n", argv[0]);
        return 2;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (const TCase& c : Cases) {
        std::vector<Figures> pipelined, single;
        for (int i = 0; i < repeats; ++i) {
            // Alternate the order so that a change of the machine's load hits both.
            for (int k = 0; k < 2; ++k) {
                const bool pipe = (i + k) % 2 == 0;
                Figures f;
                if (!Measure(source, media + (pipe ? c.Output : c.SingleOutput), c.Options, pipe, f)) {
                    std::fprintf(stderr, "conversion failed\n");
                    return 1;
                }
                (pipe ? pipelined : single).push_back(f);
            }
        }
        const Figures p = Medians(pipelined), s = Medians(single);
        std::printf("%s%s\n", c.Title, repeats > 1 ? Format(" (medians of %d runs)", repeats).c_str() : "");
        Print("pipelined", p, cores);
        Print("single-thread", s, cores);
        std::printf("  pipelined / single-thread: wall %.2f, CPU %.2f, peak memory %.2f\n", p.Wall / s.Wall,
                    p.Cpu / s.Cpu, p.PeakMiB / s.PeakMiB);
    }
    return 0;
}
