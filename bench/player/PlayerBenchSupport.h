// What the player benchmarks share: the libraries on SDL's headless drivers,
// the clips, the process's CPU clock, the reference program's figures and a
// count of the pictures the player puts on the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::bench {

// The headless drivers (unless set otherwise) and the converter's and the
// player's libraries; false with the reason on stderr.
bool LoadPlayerLibraries();

// The 10 s clips the benchmarks play: 720p25, 1080p30 and 2160p30, a key
// frame every two seconds. Empty when one cannot be made.
std::string Clip720p();
std::string Clip1080p();
std::string Clip2160p();

// CPU time of the whole process, every thread (milliseconds).
double ProcessCpuMs();
double WallMs();

// Runs the reference program (build/bench/reference_playback) with Args and
// answers its output lines split into words; empty when it failed.
std::vector<std::vector<std::string>> RunReference(const std::vector<std::string>& args);

// Counts every picture presented on the player's renderer, from now on.
void CountPresents();
uint64_t Presents();
// Until more than Count pictures were presented; false after Timeout_ms.
bool WaitForPresentsBeyond(uint64_t count, int timeout_ms);

double Median(std::vector<double> values);

}  // namespace tessaro::bench
