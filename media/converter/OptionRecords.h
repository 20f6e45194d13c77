// The records a caller fills to describe one input and one output of a
// conversion task, with their defaults. They are plain values: the component
// keeps its own copy of each record it applies.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/DateTimeUtils.h"
#include "platform/core/Bitmap.h"

namespace tessaro {

// "Not set" for the Int64 times of the records: only the top bit set.
constexpr int64_t NoTimeValue = INT64_MIN;

struct TStreamInfo {
    TDateTime Timestamp = -1.0;  // local time; 0 = the conversion time, < 0 = none
    int Year = -1;
    int Track = -1;
    std::string Title;
    std::string Author;
    std::string Copyright;
    std::string Comment;
    std::string Album;
    std::string Genre;
};

struct TInputOptions {
    std::string FileName;
    std::string FileFormat;
    int64_t StartTime = NoTimeValue;  // µs
    int ProgramID = -1;
    std::string ExtOptions;
};

struct TOutputOptions {
    std::string FileName;
    std::string FileExt;
    std::string FileFormat;
    int PacketSize = -1;
    int MuxRate = -1;
    float MuxDelay = -1.0f;    // seconds
    float MuxPreload = -1.0f;  // seconds
    std::string AudioCodec;
    std::string AudioPreset;
    bool DisableAudio = false;
    int AudioVolume = -1;
    int AudioChannels = -1;
    int AudioSampleRate = -1;
    int AudioBitrate = -1;  // bit/s
    int AudioBitrateTolerance = -1;
    std::string AudioLanguage;
    int AudioSync = 0;
    std::string AudioTag;
    std::string VideoCodec;
    std::string VideoPreset;
    bool DisableVideo = false;
    std::string FrameRate;
    std::string FrameSize;
    std::string AspectRatio;
    int CropTop = -1, CropBottom = -1, CropLeft = -1, CropRight = -1;
    int PadTop = -1, PadBottom = -1, PadLeft = -1, PadRight = -1;
    TColor PadColor = 0;
    int GOPSize = -1;
    int VideoBitrate = -1;  // bit/s
    int VideoMaxRate = -1;
    int VideoMinRate = -1;
    int VideoBitrateTolerance = -1;
    int VideoBufSize = -1;
    int VideoSync = -1;
    std::string VideoTag;
    std::string VideoFilters;
    std::string VideoLanguage;
    std::string SubtitleCodec;
    std::string SubtitlePreset;
    bool DisableSubtitle = false;
    std::string SubtitleLanguage;
    bool InputSync = false;
    bool CopyTimestamps = false;
    int64_t StartTime = NoTimeValue;      // µs
    int64_t RecordingTime = NoTimeValue;  // µs
    TStreamInfo Metadata;
    int Target = 0;             // 1 vcd, 2 svcd, 3 dvd, else none
    int TargetNorm = 0;         // 0 auto, 1 pal, 2 ntsc, else auto
    int TargetDefaultNorm = 1;  // 1 pal, else ntsc
    bool CustomHook = false;
    bool Join = false;
    std::string ExtOptions;
    int Tag = 0;  // the caller's own identifier
};

void InitInputOptions(TInputOptions& options);
void InitOutputOptions(TOutputOptions& options);

}  // namespace tessaro
