/*
 * Checks the time-base helpers against tables of bases. RepairedTimeBase fixes a base before
 * ToMicroseconds uses it. FromMicroseconds and ToSeconds take the base as given and answer
 * AV_NOPTS_VALUE or NaN when its denominator is zero or negative.
 */
#include "engine/codec/TimeStamps.h"

#include <gtest/gtest.h>

#include <cmath>

#include "LoadedLibraries.h"

namespace tessaro {
namespace {

using TimeStamps = test::LoadedLibraries;

// Compares both fields exactly, so 2/4 and 1/2 count as different bases.
bool Same(AVRational a, AVRational b) { return a.num == b.num && a.den == b.den; }

// The probe reads a zero denominator as the numerator, then 1; a negative one
// is left as it is and has no answer.
TEST_F(TimeStamps, RepairedTimeBaseGivesEveryZeroDenominatorAnAnswer)
{
    struct Case {
        AVRational base;
        AVRational repaired;
        int64_t ticks;
        int64_t us;
    } cases[] = {
        {{1, 90000}, {1, 90000}, 3600, 40000},
        {{5, 0}, {5, 5}, 7, 7000000},
        {{0, 0}, {0, 1}, 7, 0},
        {{1, -3}, {1, -3}, 7, AV_NOPTS_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base.num << "/" << c.base.den);
        // For {5, 0} the repaired base 5/5 turns 7 ticks into 7 seconds, which is 7000000
        // microseconds; the base 0/1 maps any tick count to 0.
        const AVRational repaired = RepairedTimeBase(c.base);
        EXPECT_TRUE(Same(repaired, c.repaired)) << repaired.num << "/" << repaired.den;
        EXPECT_EQ(ToMicroseconds(c.ticks, repaired), c.us);
    }
}

TEST_F(TimeStamps, ABaseWithoutDenominatorHasNoAnswer)
{
    struct Case {
        AVRational base;
        int64_t fromSecond;  // one second in the base
        double seconds;      // 45000 ticks
    } cases[] = {
        {{1, 90000}, 90000, 0.5},
        {{1, 25}, 25, 1800},
        {{1, 0}, AV_NOPTS_VALUE, NAN},
        {{1, -25}, AV_NOPTS_VALUE, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base.num << "/" << c.base.den);
        // One million microseconds is one second, so for a positive denominator the expected tick
        // count equals that denominator.
        EXPECT_EQ(FromMicroseconds(1000000, c.base), c.fromSecond);
        if (std::isnan(c.seconds))
            EXPECT_TRUE(std::isnan(ToSeconds(45000, c.base)));
        else
            EXPECT_DOUBLE_EQ(ToSeconds(45000, c.base), c.seconds);
    }
}

}  // namespace
}  // namespace tessaro
