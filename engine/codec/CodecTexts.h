// Texts for durations, open errors, codec names and media kinds, and metadata
// lookup. No shared state: callable from any thread once the libraries are bound.
#pragma once

#include <cstdint>
#include <string>

#include "engine/io/FormatIO.h"
#include "engine/loader/FFmpegApi.h"

namespace tessaro {

// "hh:mm:ss.zzz" of Microseconds (hours not wrapped); AV_NOPTS_VALUE gives "N/A".
std::string DurationToStr(int64_t microseconds);
// The message for an error of opening FileName. An invalid-data error is told
// apart by what a probe of the file's data found (Probed, or else a probe of
// the file now): no format recognised, or a header that failed.
std::string OpenErrorText(const std::string& fileName, int errorCode, TFormatProbe probed = TFormatProbe::None);
// "name(long name)" of the context's codec, "mpeg2ts", or its four-letter tag.
std::string CodecNameText(const AVCodecContext* context, bool encoder);
// "Video", "Audio", "Data", "Subtitle", "Attachment" or "Unknown".
std::string MediaTypeName(int kind);
// The value of Key in Metadata (FFmpeg's exact-key lookup), else Default.
std::string GetMetadataValue(const AVDictionary* metadata, const std::string& key, const std::string& defaultValue);

}  // namespace tessaro
