// The task record carried by every node of the task list. Only the fields the
// profile code reads are here so far; the task list adds the rest in order.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

struct TTree {
    std::string ProfileName;
    int32_t ProfileIndex = -1;  // index into Profiles; -1 = no profile
    std::string FormatTag;
    std::string Extension;
    int32_t Width = 0;
    int32_t Height = 0;
    int64_t VideoBitrate = 0;
    double FrameRate = 0;
    int64_t SampleRate = 0;
    int64_t AudioBitrate = 0;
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
