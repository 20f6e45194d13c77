/*
 * Maps a schedule choice to its interval in days and counts distinct days with a start.
 * CountScheduleDay adds one only when today differs from the stored date, then compares the count
 * with the interval. CurrentScheduleDate supplies today's key.
 */
#include "rules/shell/UpdateSchedule.h"

#include <ctime>

namespace tessaro {

std::optional<int> ScheduleIntervalDays(int choice)
{
    switch (choice) {
    case 0:
        return 1;
    case 1:
        return 7;
    case 2:
        return 30;
    default:
        return std::nullopt;
    }
}

TScheduleStep CountScheduleDay(const TScheduleDay& stored, const std::string& today, std::optional<int> interval)
{
    TScheduleStep step{stored};
    // The same date again leaves the count as it is. Stored count 6 on a new day with interval 7
    // gives count 7, and a check is due.
    if (stored.Date != today) {
        step.Day = {today, stored.Count + 1};
        step.NewDay = true;
    }
    step.Due = interval && step.Day.Count >= *interval;
    return step;
}

std::string CurrentScheduleDate()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

}  // namespace tessaro
