/*
 * Turns the clock and record dates into TDateTime day counts and Unix seconds.
 */
#include "media/converter/RecordTimestamp.h"

#include <cmath>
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
    // tm_gmtoff shifts UTC to local time; e.g. an offset of 3600 adds 3600/86400 ≈ 0.0417 days.
    double localSeconds = static_cast<double>(now.tv_sec + local.tm_gmtoff) + now.tv_nsec / 1e9;
    return localSeconds / 86400.0 + UnixDateDelta;
}

int64_t LocalDateTimeToUnix(TDateTime localTime)
{
    // UTC = local time + bias; TimeZoneBiasDays is minus the bias.
    return static_cast<int64_t>(std::nearbyint((localTime - UnixDateDelta - TimeZoneBiasDays()) * 86400.0));
}

}  // namespace tessaro
