// The update schedule: the number of distinct days with a start since the
// last scheduled check, kept in Setup.ini as "Date" and "Date_count". A check
// is due when the count reaches the interval of the schedule choice.
#pragma once

#include <optional>
#include <string>

namespace tessaro {

inline constexpr char kScheduleFirstDate[] = "2010-02-02";

// The schedule choice's days: 0 "Every Day" 1, 1 "Every Week" 7, 2 "Every
// Month" 30; any other index has no interval, and no check is then due.
std::optional<int> ScheduleIntervalDays(int choice);

struct TScheduleDay {
    std::string Date;  // "YYYY-MM-DD", the last day with a start
    int Count = 0;
};

struct TScheduleStep {
    TScheduleDay Day;     // the day counted
    bool NewDay = false;  // Day differs from the stored day: both keys are written
    bool Due = false;     // the count reached the interval: a check is due, the count goes back to 0
};

// One showing of the main window on Today.
TScheduleStep CountScheduleDay(const TScheduleDay& stored, const std::string& today,
                               std::optional<int> interval);

// Today in the local time zone, "YYYY-MM-DD".
std::string CurrentScheduleDate();

}  // namespace tessaro
