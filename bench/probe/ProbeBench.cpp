// Probing is what adding files does, once per file: open, read the facts and
// the information text, close. Prints the time per file for every generated
// clip and for a folder of 200 of them, and how much of each file was read.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestMedia.h"
#include "engine/loader/FFmpegLoader.h"
#include "media/probe/CustomAVProbe.h"

namespace fs = std::filesystem;
using namespace tessaro;

namespace {

// Bytes this process has read so far (all reads, buffered or not).
int64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

bool ProbeOnce(TCustomAVProbe& probe, const std::string& path)
{
    bool loaded = probe.LoadFile(path);
    if (loaded) {
        TFileStreamInfo info;
        probe.GetFileStreamInfo(info);
        std::string text;
        probe.GetFileInfoText(text);
    }
    probe.CloseFile();
    return loaded;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main()
{
    FFmpegLoader().SetLibraryPath(test::LibAVPath());
    if (!FFmpegLoader().LoadSet(ProbeLibraries)) {
        std::fprintf(stderr, "bench_probe: %s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    ff::av_log_set_level(AV_LOG_QUIET);

    std::vector<std::string> clips;
    // The clip folder is also a build folder: take the media files only.
    const std::vector<std::string> kinds = {".mp4", ".avi", ".mpg", ".ts", ".mp3", ".wav"};
    for (const auto& entry : fs::directory_iterator(test::MediaFolder()))
        if (entry.is_regular_file() &&
            std::find(kinds.begin(), kinds.end(), entry.path().extension().string()) != kinds.end())
            clips.push_back(entry.path().string());
    std::sort(clips.begin(), clips.end());
    if (clips.empty()) {
        std::fprintf(stderr, "bench_probe: no clips in %s\n", test::MediaFolder().c_str());
        return 1;
    }

    TCustomAVProbe probe;
    constexpr int kRounds = 20;
    std::printf("%-24s %10s %10s %12s %8s\n", "clip", "ms/file", "size", "bytes read", "opened");
    for (const auto& clip : clips) {
        ProbeOnce(probe, clip);  // warm the page cache and the library
        int64_t readBefore = BytesRead();
        bool opened = ProbeOnce(probe, clip);
        int64_t readOnce = BytesRead() - readBefore;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            ProbeOnce(probe, clip);
        double perFile = MillisecondsSince(start) / kRounds;
        std::printf("%-24s %10.3f %10lld %12lld %8s\n", fs::path(clip).filename().c_str(), perFile,
                    static_cast<long long>(fs::file_size(clip)), static_cast<long long>(readOnce),
                    opened ? "yes" : "no");
    }

    // Long files: the probe reads their start and, for duration, their end,
    // never the whole file. MPEG streams can be joined by plain concatenation.
    const std::string longFolder = test::MakeScratchFolder("bench-probe-long");
    for (const char* name : {"mpeg2_mp2.ts", "mpeg2_mp2.mpg"}) {
        const std::string source = test::MediaPath(name);
        const std::string joined = longFolder + "/long-" + name;
        {
            std::ifstream in(source, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::ofstream out(joined, std::ios::binary);
            for (int i = 0; i < 100; ++i)
                out << bytes;
        }
        ProbeOnce(probe, joined);
        int64_t readBefore = BytesRead();
        auto start = std::chrono::steady_clock::now();
        bool opened = ProbeOnce(probe, joined);
        double ms = MillisecondsSince(start);
        int64_t readOnce = BytesRead() - readBefore;
        std::printf("%-24s %10.3f %10lld %12lld %8s\n", fs::path(joined).filename().c_str(), ms,
                    static_cast<long long>(fs::file_size(joined)), static_cast<long long>(readOnce),
                    opened ? "yes" : "no");
    }
    fs::remove_all(longFolder);

    // A folder of 200 files, as when a whole folder is added.
    const std::string folder = test::MakeScratchFolder("bench-probe");
    std::vector<std::string> copies;
    for (int i = 0; i < 200; ++i) {
        const std::string& clip = clips[static_cast<size_t>(i) % clips.size()];
        std::string copy = folder + "/" + std::to_string(i) + "-" + fs::path(clip).filename().string();
        fs::create_symlink(clip, copy);
        copies.push_back(copy);
    }
    int openedCount = 0;
    auto start = std::chrono::steady_clock::now();
    for (const auto& copy : copies)
        openedCount += ProbeOnce(probe, copy) ? 1 : 0;
    double total = MillisecondsSince(start);
    std::printf("folder of %zu files: %.1f ms, %.3f ms/file, %d opened\n", copies.size(), total,
                total / static_cast<double>(copies.size()), openedCount);
    fs::remove_all(folder);
    return 0;
}
