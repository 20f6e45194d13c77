// One output profile: a product of "format.dat" or a user profile of "User.ini".
#pragma once

#include <cstdint>
#include <string>

#include "rules/tasks/TProfileFields.h"

namespace tessaro {

// The shared fields (Extension, FormatTag, Width ... Formate) come from
// TProfileFields.
struct TFormat : TProfileFields {
    int32_t Id = 0;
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
};

}  // namespace tessaro
