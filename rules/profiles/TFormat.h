// One output profile: a product of "format.dat" or a user profile of "User.ini".
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

struct TFormat {
    int32_t Id = 0;
    std::string Extension;  // with its dot: ".mp4"
    std::string FormatTag;
    std::string IconName;
    int32_t CategoryId = 0;  // 1 to 12 built-in, 13 "User Defined"
    std::string Name;
    std::string Description;
    // Comma-separated items of the settings panel's lists.
    std::string SizeList;
    std::string FrameRateList;
    std::string VideoBitrateList;
    std::string AudioBitrateList;
    std::string SampleRateList;
    std::string ChannelsList;
    std::string AudioEnclist;
    std::string VideoEnclist;
    int32_t Width = 0;  // 0: audio only
    int32_t Height = 0;
    int64_t VideoBitrate = 0;  // bit/s
    double FrameRate = 0;
    int64_t SampleRate = 0;    // Hz
    int64_t AudioBitrate = 0;  // bit/s
    int32_t Channels = 0;
    int32_t Interpolation = 0;
    int32_t ResizeStyle = 0;
    int32_t Zoom = 0;
    std::string AudioEncoder;
    std::string VideoEncoder;
    int32_t Norm = 0;
    int32_t Formate = 0;
};

}  // namespace tessaro
