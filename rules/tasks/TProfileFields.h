// The profile fields a task and a profile share: applying a profile copies
// them into the task, saving a task as a profile copies them back. Plain
// data; the task and profile records derive from them so that every field
// keeps its name there. No Qt.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

// The fourteen values a user profile stores and "Default" resets.
struct TProfileSettings {
    int32_t Width = 0;  // both 0: audio only
    int32_t Height = 0;
    int64_t VideoBitrate = 0;  // bit/s
    double FrameRate = 0;
    int64_t SampleRate = 0;    // Hz
    int64_t AudioBitrate = 0;  // bit/s
    int32_t Channels = 0;
    int32_t Interpolation = 0;  // carried, not used for conversion
    int32_t ResizeStyle = 0;    // carried
    int32_t Zoom = 0;           // carried
    std::string AudioEncoder;  // "Default" or empty: not set
    std::string VideoEncoder;
    int32_t Norm = 0;
    int32_t Formate = 0;  // carried
};

// The settings with the output format they are meant for.
struct TProfileFields : TProfileSettings {
    std::string Extension;  // with its dot: ".mp4"
    std::string FormatTag;
};

}  // namespace tessaro
