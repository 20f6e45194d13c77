// What the colours cost: a 10 s 1920x1080 30 fps source converted to H.264
// 640x360 in MP4, each conversion in a process of its own, side by side with
// the same conversion without the colour work:
//   - BT.709 H.264 kept in BT.709 (the tags only: the common case) against
//     the same pictures converted to BT.601 (asked for by option, as a file
//     that cannot keep its tags gets them);
//   - HDR10 HEVC mapped to SDR against the same pictures as 10-bit SDR HEVC.
// Prints wall time, CPU time and peak memory of each, and the ratios. An
// argument N runs each conversion N times and prints the medians.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/colour/ColourBenchClips.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/CustomFFmpeg.h"

namespace {

using namespace tessaro;
using TOptionList = std::vector<std::pair<const char*, const char*>>;

struct TFigures {
    double Wall = 0, Cpu = 0, PeakMiB = 0;
};

struct TConversion {
    const char* Name;
    bench::TColourClip Clip;
    TOptionList Options;
};

const TOptionList kTo360p = {{"vcodec", "libx264"}, {"s", "640x360"}, {"b", "1500000"}};

TOptionList With(TOptionList options, std::pair<const char*, const char*> more)
{
    options.push_back(more);
    return options;
}

// Pairs: the colour work, and the same conversion without it.
const std::pair<TConversion, TConversion> kPairs[] = {
    {{"BT.709 -> BT.601 (matrix converted)", bench::TColourClip::Bt709H264, With(kTo360p, {"colorspace", "bt470bg"})},
     {"BT.709 kept (tags only)", bench::TColourClip::Bt709H264, kTo360p}},
    {{"HDR10 -> SDR BT.709 (mapped)", bench::TColourClip::Hdr10Hevc, kTo360p},
     {"10-bit SDR BT.709 (no mapping)", bench::TColourClip::Sdr10BitHevc, kTo360p}},
};

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

int Convert(const std::string& source, const std::string& output, const TOptionList& options)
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
    job.Start(false);
    if (job.ExceptionRaised) {
        std::fprintf(stderr, "conversion failed: %s\n", job.ExceptionMsg.c_str());
        return 1;
    }
    return 0;
}

bool Measure(const std::string& source, const std::string& output, const TOptionList& options, TFigures& figures)
{
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(Convert(source, output, options));
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    figures.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.Cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    figures.PeakMiB = usage.ru_maxrss / 1024.0;
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TFigures Medians(const std::vector<TFigures>& runs)
{
    auto pick = [&](double TFigures::*field) {
        std::vector<double> values;
        for (auto& r : runs)
            values.push_back(r.*field);
        return Median(values);
    };
    return {pick(&TFigures::Wall), pick(&TFigures::Cpu), pick(&TFigures::PeakMiB)};
}

void Print(const char* name, const TFigures& f)
{
    std::printf("  %-38s wall %6.2f s  %5.2fx real time  CPU %6.2f s  peak %6.1f MiB\n", name, f.Wall,
                bench::kColourClipSeconds / f.Wall, f.Cpu, f.PeakMiB);
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    FFLogger()->SetTriggerEventInMainThread(false);
    FFmpegLoader().SetLibraryPath(TESSARO_BENCH_LIBAV_DIR);
    if (!FFmpegLoader().LoadSet(ConverterLibraries)) {
        std::fprintf(stderr, "%s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    FFLogger()->SetLogLevel(llError);
    const std::string media = std::string(TESSARO_BENCH_MEDIA_DIR) + "/";
    std::printf("colour: 10 s 1920x1080 30 fps -> H.264 640x360 1500k MP4 on %u cores%s\n",
                std::max(1u, std::thread::hardware_concurrency()),
                repeats > 1 ? (" (medians of " + std::to_string(repeats) + " runs)").c_str() : "");
    int n = 0;
    for (const auto& [work, without] : kPairs) {
        std::vector<TFigures> withRuns, withoutRuns;
        const std::string workSource = bench::ColourBenchClip(work.Clip);
        const std::string plainSource = bench::ColourBenchClip(without.Clip);
        if (workSource.empty() || plainSource.empty())
            return 1;
        for (int i = 0; i < repeats; ++i) {
            // Alternate the order so that a change of the machine's load hits both.
            for (int k = 0; k < 2; ++k) {
                const bool first = (i + k) % 2 == 0;
                const TConversion& c = first ? work : without;
                TFigures f;
                const std::string output = media + "colour_out_" + std::to_string(n) + (first ? "a" : "b") + ".mp4";
                if (!Measure(first ? workSource : plainSource, output, c.Options, f)) {
                    std::fprintf(stderr, "conversion failed: %s\n", c.Name);
                    return 1;
                }
                (first ? withRuns : withoutRuns).push_back(f);
            }
        }
        const TFigures a = Medians(withRuns), b = Medians(withoutRuns);
        Print(work.Name, a);
        Print(without.Name, b);
        std::printf("  ratio: wall %.2f, CPU %.2f, peak memory %.2f\n", a.Wall / b.Wall, a.Cpu / b.Cpu,
                    a.PeakMiB / b.PeakMiB);
        ++n;
    }
    return 0;
}
