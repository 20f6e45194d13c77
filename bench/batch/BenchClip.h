// The 10 s 1280x720 25 fps H.264+AAC clip the window benchmarks convert: a
// moving gradient with a sweeping bar and a 440 Hz tone, made once and kept
// under build/bench/media. Needs the converter's libraries loaded.
#pragma once

#include <string>

namespace tessaro::bench {

constexpr int kClipSeconds = 10, kClipWidth = 1280, kClipHeight = 720, kClipFps = 25;

// The clip's path, made first when it is missing; empty when it cannot be made.
std::string Clip720p10s();

}  // namespace tessaro::bench
