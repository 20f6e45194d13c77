// Times in microseconds as the windows show them, and typed times read back.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

// "hh:mm:ss.zzz"; hours are not wrapped at 24, milliseconds are truncated,
// a negative time keeps its sign on each part.
std::string FormatTimeMs(int64_t time_us);

// "hh:mm:ss".
std::string FormatClock(int64_t time_us);

// "h:m:s" (each part may carry a fraction, with "." or ",") in microseconds;
// -1 when the text is not three parts, a part is not a number, or a part is -1.
int64_t ParseTimeMs(const std::string& text);

}  // namespace tessaro
