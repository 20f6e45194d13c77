// The probe's records of a file and of its audio and video streams: what the
// forms read after LoadFile. Plain values, copied freely between threads.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

struct TFileStreamInfo {
    int64_t StartTime = -1;  // microseconds, -1 unknown
    int64_t Duration = -1;   // microseconds, -1 unknown
    int32_t BitRate = -1;    // bits per second
    int64_t Timestamp = -1;  // seconds since 1970
    int32_t Year = -1;
    int32_t Track = -1;
    std::string Title;
    std::string Author;
    std::string Copyright;
    std::string Comment;
    std::string Album;
    std::string Genre;
};

struct TAudioStreamInfo {
    std::string Language;
    std::string CodecName;
    int64_t StartTime = -1;    // stream time base; AV_NOPTS_VALUE unknown
    int64_t StartTimeUS = -1;  // microseconds, -1 unknown
    int64_t Duration = -1;     // stream time base; AV_NOPTS_VALUE unknown
    int64_t DurationUS = -1;   // microseconds, -1 unknown
    int32_t BitRate = -1;
    int32_t Channels = -1;
    int32_t SampleRate = -1;    // Hz
    int32_t SampleFormat = -1;  // AVSampleFormat
};

struct TVideoStreamInfo {
    std::string Language;
    std::string CodecName;
    int64_t StartTime = -1;
    int64_t StartTimeUS = -1;
    int64_t Duration = -1;
    int64_t DurationUS = -1;
    int32_t BitRate = -1;
    int32_t Height = -1;
    int32_t Width = -1;
    float DisplayAspectRatio = -1.0f;
    int32_t PixelFormat = -1;  // AVPixelFormat
    int32_t FrameRateNum = -1;
    int32_t FrameRateDen = -1;
    // Degrees clockwise that turn the stored picture upright (0, 90, 180, 270);
    // Width, Height and DisplayAspectRatio describe the stored picture.
    int32_t Rotation = 0;
};

// Every number -1 (the aspect ratio -1.0) but the rotation 0, every string empty.
inline void ResetStreamInfo(TFileStreamInfo& info) { info = TFileStreamInfo{}; }
inline void ResetStreamInfo(TAudioStreamInfo& info) { info = TAudioStreamInfo{}; }
inline void ResetStreamInfo(TVideoStreamInfo& info) { info = TVideoStreamInfo{}; }

}  // namespace tessaro
