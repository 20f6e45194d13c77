// Local time as a TDateTime: days since 1899-12-30 as a double, the time of
// day in the fraction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaro {

using TDateTime = double;

// The TDateTime of 1970-01-01 00:00.
constexpr TDateTime UnixDateDelta = 25569.0;

// Minus the zone's standard bias, in days (UTC+1 gives 1/24). Daylight saving
// is not applied. Reads TZ afresh on every call.
double TimeZoneBiasDays();

// Local date and time of a Unix time: TimeZoneBiasDays + Seconds / 86400 + 25569.
TDateTime UnixToDateTime(int64_t seconds);

// Formats with the date-time codes yyyy, yy, m, mm, mmm, mmmm, d, dd, ddd,
// dddd, h, hh, n, nn (m and mm right after an hour code mean minutes), s, ss,
// z, zzz, am/pm, and text quoted with ' or ". Anything else is copied.
std::string FormatDateTimeStr(std::string_view format, TDateTime dateTime);

}  // namespace tessaro
