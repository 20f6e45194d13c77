// The H.264+AAC clips the benchmarks play and convert: a moving gradient with
// a sweeping bar and a 440 Hz tone, made once and kept under build/bench/media.
// Needs the converter's libraries loaded.
#pragma once

#include <string>

namespace tessaro::bench {

struct TBenchClipShape {
    std::string FileName;
    int Width = 1280, Height = 720, Fps = 25, Seconds = 10;
    int KeyInterval = 50;  // pictures from one key frame to the next
    // Without them the key frames stand only where the interval puts them.
    bool SceneCutKeys = true;
    int VideoBitRate = 5000000;
    int EncoderThreads = 1;  // 0: as many as the encoder likes
};

// The clip's path, made first when it is missing; empty when it cannot be made.
std::string BenchClip(const TBenchClipShape& shape);

// The 10 s 1280x720 25 fps clip the window benchmarks convert.
constexpr int kClipSeconds = 10, kClipWidth = 1280, kClipHeight = 720, kClipFps = 25;
std::string Clip720p10s();

}  // namespace tessaro::bench
