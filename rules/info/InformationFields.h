// What the information dialog shows of a file: its thirteen fields, taken
// from the probe's information text and its first video and audio records.
// No Qt: the rules are tested as tables.
#pragma once

#include <cstdint>
#include <string>

#include "media/probe/StreamInfo.h"

namespace tessaro {

struct TInformationFields {
    std::string Name;        // Edit1
    std::string Duration;    // Edit2
    std::string BitRate;     // Edit3
    std::string Folder;      // edit4, with a trailing "/"
    std::string Size;        // edit5
    std::string Created;     // edit6
    std::string VideoCodec;  // edit7
    std::string FrameSize;   // edit8
    std::string FrameRate;   // edit9
    std::string AudioCodec;  // edit10
    std::string AudioBitRate;     // edit11
    std::string AudioSampleRate;  // edit12
    std::string AudioChannels;    // edit13
};

// The text after the first Key up to End, at most Width characters counted
// from the key's start; empty when the key is missing.
std::string InfoTextValue(const std::string& text, const std::string& key, char end, size_t width);

// "29.97 fps", "25 fps"; empty when the rate is not known.
std::string FrameRateText(int32_t numerator, int32_t denominator);
// Bits per second as "128 kbps", "96.75 kbps"; empty when not known.
std::string AudioBitRateText(int32_t bitRate);
// "2010-03-07,09:05:02" in local time.
std::string LocalDateTimeText(int64_t seconds);
// The file's birth time, or its modification time where the file system
// keeps none; empty when the file cannot be found.
std::string CreationTimeText(const std::string& path);

TInformationFields InformationFieldsOf(const std::string& infoText, const TVideoStreamInfo& video,
                                       const TAudioStreamInfo& audio);

}  // namespace tessaro
