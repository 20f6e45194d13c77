// Conversion of a record's TDateTime into the output's recording time stamp.
#pragma once

#include <cstdint>

#include "engine/core/DateTimeUtils.h"

namespace tessaro {

// The current local date and time.
TDateTime NowDateTime();

// Seconds since 1970-01-01 00:00 UTC of a local TDateTime, with the zone's
// standard bias (daylight saving is not applied).
int64_t LocalDateTimeToUnix(TDateTime localTime);

}  // namespace tessaro
