// Conversion of a record's TDateTime into the output's recording time stamp.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/DateTimeUtils.h"

namespace tessaro {

// The current local date and time.
TDateTime NowDateTime();

// Seconds since 1970-01-01 00:00 UTC of a local TDateTime, with the zone's
// standard bias (daylight saving is not applied).
int64_t LocalDateTimeToUnix(TDateTime localTime);

// Seconds since 1970 as ISO 8601 UTC ("2010-01-01T04:00:00.000000Z"), the
// form FFmpeg's muxers read from "creation_time".
std::string CreationTimeText(int64_t unixSeconds);

}  // namespace tessaro
