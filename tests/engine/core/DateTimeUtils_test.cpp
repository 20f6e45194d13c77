/*
 * Checks the date-time helpers, which work in day-based TDateTime values. UnixToDateTime shifts by
 * the local zone's standard bias, TimeZoneBiasDays gives that bias in days, and FormatDateTimeStr
 * renders Delphi-style format codes. The zone tests change TZ through ZoneTest, which puts the old
 * value back in TearDown.
 */
#include "engine/core/DateTimeUtils.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tessaro {
namespace {

// Sets TZ for one test and puts the previous value back.
class ZoneTest : public ::testing::Test {
protected:
    // Saves TZ only on the first call in a test, so a second call cannot replace the original with
    // a zone this fixture set; hadTz_ tells an empty value apart from an unset variable.
    void UseZone(const char* zone)
    {
        if (!saved_) {
            const char* old = std::getenv("TZ");
            saved_ = old ? std::optional<std::string>(old) : std::optional<std::string>(std::string());
            hadTz_ = old != nullptr;
        }
        setenv("TZ", zone, 1);
        // tzset rereads TZ so that later local-time conversions see the new zone.
        tzset();
    }
    void TearDown() override
    {
        if (saved_) {
            if (hadTz_)
                setenv("TZ", saved_->c_str(), 1);
            else
                unsetenv("TZ");
            tzset();
        }
    }

private:
    std::optional<std::string> saved_;
    bool hadTz_ = false;
};

TEST_F(ZoneTest, UnixEpochInUtcPlusOne)
{
    // POSIX TZ signs are inverted: "UTC-1" is one hour east of Greenwich.
    UseZone("UTC-1");
    EXPECT_DOUBLE_EQ(TimeZoneBiasDays(), 1.0 / 24);
    // UTC+1 adds one hour, so Unix time 0 shows as 01:00 on the epoch day.
    EXPECT_EQ(FormatDateTimeStr("yyyy-mm-dd hh:nn", UnixToDateTime(0)), "1970-01-01 01:00");
}

TEST_F(ZoneTest, DaylightSavingIsNotApplied)
{
    // Central Europe in July: the standard bias (UTC+1) still counts.
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_DOUBLE_EQ(TimeZoneBiasDays(), 1.0 / 24);
    EXPECT_EQ(FormatDateTimeStr("yyyy-mm-dd hh:nn:ss", UnixToDateTime(1720000000)), "2024-07-03 10:46:40");
}

TEST_F(ZoneTest, WestOfGreenwichGoesBack)
{
    UseZone("EST5");
    // EST5 is five hours west, so the epoch lands at 19:00 on the previous day.
    EXPECT_EQ(FormatDateTimeStr("yyyy-mm-dd hh:nn", UnixToDateTime(0)), "1969-12-31 19:00");
}

TEST(FormatDateTimeStr, DelphiCodes)
{
    // 2021-03-04 05:06:07.089, a Thursday.
    const TDateTime t = 44259.0 + (5 * 3600 + 6 * 60 + 7.089) / 86400.0;
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2021-03-04 05:06:07.089"},
        {"yyyymmdd_hhnnss", "20210304_050607"},
        {"yy/m/d h:n:s", "21/3/4 5:6:7"},
        {"hh:mm", "05:06"},
        {"dd mmm yyyy", "04 Mar 2021"},
        {"dddd, mmmm d", "Thursday, March 4"},
        {"'at' hh\"h\"", "at 05h"},
        {"h am/pm", "5 am"},
    };
    // The rows show that mm right after hh counts as minutes ("hh:mm" gives 05:06), that quoted
    // text is copied as it stands, and that am/pm switches to the 12-hour clock.
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTimeStr(c.format, t), c.text) << c.format;
}

TEST(FormatDateTimeStr, JustBeforeMidnightRoundsToNextDay)
{
    // The fraction falls short of a full day by about a millionth of a second, well under half a
    // millisecond, so rounding to milliseconds carries over to midnight of the next day.
    EXPECT_EQ(FormatDateTimeStr("yyyy-mm-dd hh:nn:ss.zzz", 44259.99999999999), "2021-03-05 00:00:00.000");
}

}  // namespace
}  // namespace tessaro
