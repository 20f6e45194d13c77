#include "rules/shell/UpdateSchedule.h"

#include <gtest/gtest.h>

#include <regex>

namespace tessaro {
namespace {

TEST(UpdateScheduleTest, IntervalOfTheChoice)
{
    EXPECT_EQ(ScheduleIntervalDays(0), 1);
    EXPECT_EQ(ScheduleIntervalDays(1), 7);
    EXPECT_EQ(ScheduleIntervalDays(2), 30);
    EXPECT_EQ(ScheduleIntervalDays(-1), std::nullopt);
    EXPECT_EQ(ScheduleIntervalDays(3), std::nullopt);
}

TEST(UpdateScheduleTest, CountsDistinctDays)
{
    struct Case {
        TScheduleDay stored;
        const char* today;
        std::optional<int> interval;
        TScheduleDay counted;
        bool newDay, due;
    };
    const Case cases[] = {
        // First start: the default date differs, so the count becomes 1.
        {{kScheduleFirstDate, 0}, "2026-12-16", 1, {"2026-12-16", 1}, true, true},
        {{kScheduleFirstDate, 0}, "2026-12-16", 7, {"2026-12-16", 1}, true, false},
        // Same day again: nothing changes.
        {{"2026-12-16", 0}, "2026-12-16", 1, {"2026-12-16", 0}, false, false},
        {{"2026-12-16", 3}, "2026-12-16", 7, {"2026-12-16", 3}, false, false},
        // Seventh distinct day of "Every Week".
        {{"2026-12-20", 6}, "2027-02-01", 7, {"2027-02-01", 7}, true, true},
        {{"2026-12-20", 5}, "2027-02-01", 7, {"2027-02-01", 6}, true, false},
        // A count already past the interval is due on the same day too.
        {{"2026-12-16", 40}, "2026-12-16", 30, {"2026-12-16", 40}, false, true},
        // No valid choice: counted, never due.
        {{"2026-12-15", 99}, "2026-12-16", std::nullopt, {"2026-12-16", 100}, true, false},
    };
    for (const Case& c : cases) {
        const TScheduleStep step = CountScheduleDay(c.stored, c.today, c.interval);
        SCOPED_TRACE(std::string(c.stored.Date) + " " + std::to_string(c.stored.Count) + " -> " + c.today);
        EXPECT_EQ(step.Day.Date, c.counted.Date);
        EXPECT_EQ(step.Day.Count, c.counted.Count);
        EXPECT_EQ(step.NewDay, c.newDay);
        EXPECT_EQ(step.Due, c.due);
    }
}

TEST(UpdateScheduleTest, TodayIsYearMonthDay)
{
    EXPECT_TRUE(std::regex_match(CurrentScheduleDate(), std::regex(R"(\d{4}-\d{2}-\d{2})")));
}

}  // namespace
}  // namespace tessaro
