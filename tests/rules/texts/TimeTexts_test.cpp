#include "rules/texts/TimeTexts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace tessaro {
namespace {

constexpr int64_t kHour_us = 3600LL * 1000000;

struct FormatCase {
    int64_t time_us;
    const char* timeMs;
    const char* clock;
};

const FormatCase kFormatCases[] = {
    {0, "00:00:00.000", "00:00:00"},
    {3723004005LL, "01:02:03.004", "01:02:03"},
    {999, "00:00:00.000", "00:00:00"},            // milliseconds truncated
    {59999999, "00:00:59.999", "00:00:59"},
    {25 * kHour_us, "25:00:00.000", "25:00:00"},  // hours not wrapped
    {100 * kHour_us, "100:00:00.000", "100:00:00"},
    {-3723004005LL, "-01:-02:-03.-004", "-01:-02:-03"},  // the sign stays on every part
    {-500000, "00:00:00.-500", "00:00:00"},
};

struct ParseCase {
    const char* text;
    int64_t expected;
};

const ParseCase kParseCases[] = {
    {"00:01:30.5", 90500000},
    {"00:01:30,5", 90500000},
    {"1:2", -1},  // three parts required
    {"1:2:3:4", -1},
    {"", -1},
    {"a:0:0", -1},
    {"0:-1:0", -1},  // a part of exactly -1 means "not a time"
    {"0:0:75", 75000000},
    {"0 :1:0", 60000000},  // a blank before the colon
    {"0:1 :0", 60000000},
    {"0 1 0", 60000000},  // blanks separate parts too
    {"\"0\":\"1\":\"0\"", 60000000},
    {"1::0", -1},  // an empty part does not convert
    {"0:0:", -1},
    {"1.5:0:0", 5400000000LL},
    {"0:-2:0", -120000000},  // other negatives are taken as they are
    {"0:0:0.0000005", 0},    // half a microsecond rounds to even
    {"0:0:0.0000015", 2},
    {"0:0:inf", -1},
    {"0:0:1e300", -1},
};

void CheckTables()
{
    for (const auto& c : kFormatCases) {
        EXPECT_EQ(FormatTimeMs(c.time_us), c.timeMs) << c.time_us;
        EXPECT_EQ(FormatClock(c.time_us), c.clock) << c.time_us;
    }
    for (const auto& c : kParseCases)
        EXPECT_EQ(ParseTimeMs(c.text), c.expected) << "text: " << c.text;
    for (int64_t t : {int64_t{0}, int64_t{1000}, int64_t{90500000}, int64_t{3723004000}, 25 * kHour_us + 1000})
        EXPECT_EQ(ParseTimeMs(FormatTimeMs(t)), t) << t;
}

TEST(TimeTextsTest, TableOfCases) { CheckTables(); }

TEST(TimeTextsTest, TableOfCases_UnderGermanLocale)
{
    std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    CheckTables();
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace tessaro
