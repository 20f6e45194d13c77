/*
 * Converts between local TDateTime values and Unix seconds, and writes Unix seconds as the UTC
 * text used for recording time stamps.
 */
#include "engine/converter/RecordTimestamp.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace tessaro {

TDateTime NowDateTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tzset();
    std::tm local{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    // tm_gmtoff is the zone's current offset east of UTC in seconds, daylight saving included, so
    // it moves the UTC instant to local time before the division into days.
    double localSeconds = static_cast<double>(now.tv_sec + local.tm_gmtoff) + now.tv_nsec / 1e9;
    return localSeconds / 86400.0 + UnixDateDelta;
}

int64_t LocalDateTimeToUnix(TDateTime localTime)
{
    // UTC = local time + bias; TimeZoneBiasDays is minus the bias.
    return static_cast<int64_t>(std::nearbyint((localTime - UnixDateDelta - TimeZoneBiasDays()) * 86400.0));
}

std::string CreationTimeText(int64_t unixSeconds)
{
    time_t seconds = static_cast<time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    // The fractional seconds are always written as zeros.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000000Z", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace tessaro
