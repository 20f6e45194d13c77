// Shared pieces of the conversion tests: a job built from option pairs like a
// task's option text, and a probe that reads a converted file back (packets,
// times and decoded samples per stream).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BoundLibraries.h"
#include "LogCapture.h"
#include "TestMedia.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/CustomFFmpeg.h"

namespace tessaro::pipeline_test {

using TOptions = std::vector<std::pair<std::string, std::string>>;

using test::LogCapture;

// mpeg4_mp3.avi holds 60 pictures over 61 frame times (its second picture is
// missing, the first stays on screen for two): a conversion at its own rate
// shows the first picture twice.
constexpr int kMpeg4Mp3AviPictures = 60;
constexpr int kMpeg4Mp3AviFrameTimes = 61;

struct StreamFacts {
    AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;
    std::string Codec;
    int Packets = 0;
    int KeyPackets = 0;
    double Start = 0;     // seconds, first pts
    double End = 0;       // seconds, largest pts + duration
    int Width = 0, Height = 0;
    int SampleRate = 0, Channels = 0;
    int64_t DecodedSamples = 0;     // per channel
    std::vector<int16_t> Pcm;       // decoded sound as interleaved s16 (when asked)
    std::vector<uint8_t> FirstPicture;  // first decoded picture's planes, yuv420p
    int FirstPictureLinesize[3] = {};
    int DecodedFrames = 0;
    std::vector<double> FramePts;   // seconds, of every decoded picture
};

struct FileFacts {
    bool Opened = false;
    std::string Format;
    double Duration = 0;
    std::vector<StreamFacts> Streams;
    const StreamFacts* First(AVMediaType type) const;
};

// Reads File back; with Decode the streams are decoded too (frames, samples).
FileFacts Probe(const std::string& file, bool decode = true, bool keepPcm = false);

// The luma plane of every decoded picture of File's first video stream, rows
// packed (Width bytes each), in presentation order.
struct LumaPictures {
    int Width = 0, Height = 0;
    std::vector<std::vector<uint8_t>> Planes;
};
LumaPictures DecodeLuma(const std::string& file);
// PSNR in dB of two luma planes of one size (100 when equal).
double LumaPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// The Width x Height window at (Left, Top) of a packed plane PlaneWidth wide.
std::vector<uint8_t> LumaWindow(const std::vector<uint8_t>& plane, int planeWidth, int left, int top, int width,
                                int height);

// A job with the inputs opened and options applied before each file, then
// started unthreaded. Options before the first input apply to it; the output
// options follow the inputs.
struct JobRun {
    std::unique_ptr<TCustomFFmpeg> Job;
    bool Opened = false;
    std::string OpenError;
    std::vector<std::string> Progress;  // frame/time figures reported
    std::vector<int> ProgressFrames;
    std::vector<int64_t> ProgressDurations;
    std::vector<float> ProgressQualities;
};

JobRun RunJob(const std::vector<std::string>& inputs, const TOptions& inputOptions, const std::string& output,
              const TOptions& outputOptions, bool join = false, bool start = true);

// A scratch file name in a fresh folder.
std::string ScratchFile(const std::string& hint, const std::string& name);

}  // namespace tessaro::pipeline_test
