// The option fields of a conversion job with their defaults. The job derives
// from this record, so SetDefaults resets every field with one assignment and
// the option table names the fields it stores into.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/codec/FFmpegPtr.h"
#include "engine/transcode/JobTypes.h"

namespace tessaro {

struct TTranscodeOptionFields {
    std::string FileFormatName;
    bool PgmYuvCompat = false;
    int FrameWidth = 0, FrameHeight = 0;
    float FrameAspectRatio = 0;
    int FramePixelFormat = -1;
    // The pixel format was asked for (an option or a target), not taken from an input.
    bool PixelFormatAsked = false;
    int AudioSampleFormat = -1;
    int PadTop = 0, PadBottom = 0, PadLeft = 0, PadRight = 0;
    int PadColorY = 16, PadColorU = 128, PadColorV = 128;
    int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;
    std::array<int, MediaKindCount> MaxFrames{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    TRational FrameRate;
    float VideoQScale = 0;
    std::vector<uint16_t> IntraMatrix, InterMatrix;  // empty or 64 coefficients
    std::string VideoRcOverride, VideoStandard, VStatsFileName;
    bool HasVideoRcOverride = false, HasVideoStandard = false, HasVStatsFile = false;
    std::string VideoCodecName, AudioCodecName, SubtitleCodecName;
    bool VideoStreamCopy = false, AudioStreamCopy = false, SubtitleStreamCopy = false;
    uint32_t VideoCodecTag = 0, AudioCodecTag = 0, SubtitleCodecTag = 0;
    std::string VideoLanguage, AudioLanguage, SubtitleLanguage, VideoFilters, PassLogFileName;
    bool UseVideoFilters = false;
    bool VideoDisable = false, AudioDisable = false, SubtitleDisable = false;
    int VideoDiscard = 0;
    bool SameQuality = false, DoDeinterlace = false, IntraOnly = false, QpHist = false,
         ForceFps = false, LoopInput = false, RateEmu = false, InputSync = false, CopyTs = false,
         Shortest = false, ExitOnError = false, DoHexDump = false, DoPktDump = false,
         DoPsnr = false, UsingVHook = false;
    int TopFieldFirst = -1;
    int MeThreshold = 0;
    int IntraDcPrecision = 8;
    int LoopOutput = -1;
    int AudioSampleRate = 44100;
    int AudioChannels = 2;
    uint64_t AudioChannelLayout = 0;  // mask of the last input's layout; 0 = by count
    float AudioQScale = -99999.0f;
    int AudioVolume = 256;
    float MuxPreload = 0.5f, MuxMaxDelay = 0.7f;
    int64_t RecordingTime = INT64_MAX;
    int64_t StartTime = 0, InputTsOffset = 0;
    int64_t RecordingTimestamp = 0;  // seconds since 1970
    std::vector<TMetadataPair> Metadata;
    std::vector<AVBSFContextPtr> VideoBitstreamFilters, AudioBitstreamFilters, SubtitleBitstreamFilters;
    int DoPass = 0;
    int VideoSyncMethod = -1, AudioSyncMethod = 0;
    float AudioDriftThreshold = 0.1f;
    float DtsDeltaThreshold = 10.0f;
    int VideoGlobalHeader = 0;
    int ProgramID = 0;
    int CopyInitialNonKeyframes = 0;
    int VideoChannel = 0;
    int64_t LimitFileSize = 0;
    int Verbose = 1;
    int ThreadCount = 0;  // 0: the library picks (automatic)
    int SwsFlags = 4;  // bicubic
};

static_assert(MediaKindCount == 4, "MaxFrames lists one unlimited entry per kind");

}  // namespace tessaro
