// The sources of the colour benchmark, made once under build/bench/media
// with the converter's bound libraries: a moving 1080p30 pattern as BT.709
// H.264, as 10-bit BT.709 HEVC, and the same 10-bit pictures in HDR10 (PQ,
// BT.2020).
#pragma once

#include <string>

namespace tessaro::bench {

enum class TColourClip { Bt709H264, Sdr10BitHevc, Hdr10Hevc };

constexpr int kColourClipSeconds = 10, kColourClipFps = 30;

// The clip's path, made first when it is missing; empty when it cannot be made.
std::string ColourBenchClip(TColourClip clip);

}  // namespace tessaro::bench
