// The pieces of the probe's information text: metadata blocks, rates, signed
// second counts and one line per stream. The forms search the finished lines
// for fixed prefixes, so every form here is part of the interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/codec/FFmpegPtr.h"
#include "engine/loader/FFmpegHeaders.h"

namespace tessaro {

using TTextLines = std::vector<std::string>;

// An ID3 frame name shown by its plain name ("TPE1" as "artist"); exact,
// case-sensitive match, any other key unchanged.
std::string ConvertMetadataKey(const std::string& key);

// "<prefix>Metadata:" and one "<prefix>  <key, 16 wide>: <value>" line per
// entry except "language"; nothing for no set or a set holding only "language".
void AppendMetadataBlock(TTextLines& lines, const std::string& prefix, const AVDictionary* metadata);

// ", 29.97 fps", ", 25 tbr", ", 90k tbn"; empty when a term of the rate is 0.
std::string RateText(AVRational rate, const std::string& unit);

// Microseconds as "<seconds>.<6 digits>", the sign in front ("-0.007000").
std::string SecondsText(int64_t microseconds);

// An unopened codec context filled from a stream's parameters, for the
// helpers that still describe a codec by its context; empty when it fails.
AVCodecContextPtr TransientCodecContext(const AVCodecParameters* parameters);

// "Stream #i[0x..](lang), num/den: <codec text>..., StartTime: s.us, Duration: d".
std::string StreamLine(const AVFormatContext* context, int index);

// The program's display name, "provider@name" with "N/A" for either missing.
std::string ProgramNameText(const AVProgram* program);

}  // namespace tessaro
