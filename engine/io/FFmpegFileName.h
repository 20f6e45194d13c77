// File names handed to FFmpeg. A name with any byte of 0x80 or above goes as
// the URL "unicode:utf8:<name>", which the engine's own I/O opens (UnicodeIO.h);
// names of the pass-through protocols and plain names go unchanged.
// No shared state: callable from any thread.
#pragma once

#include <string>

namespace tessaro {

inline constexpr char UnicodeUrlPrefix[] = "unicode:utf8:";
inline constexpr size_t UnicodeUrlPrefixLength = sizeof(UnicodeUrlPrefix) - 1;

bool NeedsUnicodeName(const std::string& name);
std::string ToFFmpegFileName(const std::string& name);
std::string FFmpegFileNameToWide(const std::string& text);
// The pass-through protocol Name begins with ("http" for "http://host/a"),
// or empty when Name is a file name.
std::string PassThroughPrefix(const std::string& name);
// Whether Text is a "unicode:utf8:" URL with a file name.
bool IsUnicodeUrl(const std::string& text);

}  // namespace tessaro
