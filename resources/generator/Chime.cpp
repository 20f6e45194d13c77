/*
 * Synthesises the completion chime and writes it as a WAV file. The samples for 0.9 s at 22050 Hz
 * are computed into memory first. Then a 44-byte RIFF header and the samples are written, with
 * every multi-byte field little-endian through Put32 and Put16.
 */
#include "Chime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace tessaro::resources {
namespace {

// Writes V low byte first, since RIFF fields are little-endian; Put16 below does the same with two
// bytes.
void Put32(std::ofstream& out, uint32_t v)
{
    char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
}
void Put16(std::ofstream& out, uint16_t v)
{
    char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
}

}  // namespace

bool WriteChime(const std::string& path)
{
    constexpr int kRate = 22050;
    constexpr double kLength_s = 0.9;
    constexpr double kPi = 3.14159265358979323846;
    // 22050 × 0.9 gives 19845 frames.
    const int frames = static_cast<int>(kRate * kLength_s);
    // Two bell-like notes (E6 then B6), each with a soft overtone and a decay.
    struct Note {
        double start_s, frequency;
    };
    const Note notes[] = {{0.0, 1318.5}, {0.18, 1975.5}};
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / kRate, v = 0;
        for (const auto& n : notes) {
            // A note is silent until its start time, so the second note enters 0.18 s in and the
            // two then ring together.
            double u = t - n.start_s;
            if (u < 0)
                continue;
            // The 4 ms linear rise (about 88 samples) avoids a click at onset; the exponential
            // then falls to about 1/e of the peak after 1/6 s.
            double attack = std::min(1.0, u / 0.004);
            double envelope = attack * std::exp(-u * 6.0);
            // The second sine, at 4π, is one octave above the first and carries less weight.
            v += envelope * (0.7 * std::sin(2 * kPi * n.frequency * u) + 0.2 * std::sin(4 * kPi * n.frequency * u));
        }
        // Each note's part is at most 0.9 in size, so the sum times 0.45 stays under 0.81; the
        // clamp still bounds the value to [-1, 1] before it is scaled to int16.
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::clamp(v * 0.45, -1.0, 1.0) * 32767));
    }
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    // Two bytes per mono 16-bit frame: 19845 frames give 39690 bytes.
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The bytes after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data chunk header,
    // then the samples.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    // The byte rate is 22050 × 2 = 44100, followed by a block align of 2 bytes and 16 bits per
    // sample.
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (int16_t s : samples)
        Put16(out, static_cast<uint16_t>(s));
    // This reflects the stream state after every write, so a failure anywhere above returns false.
    return static_cast<bool>(out);
}

}  // namespace tessaro::resources
