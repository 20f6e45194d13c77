/*
 * Checks the conversions between a play position in microseconds and a slider value, and the width
 * of the play bar drawn for a value. The cases cover truncation, a zero or unknown duration and a
 * product too large for 32 bits.
 */
#include "rules/player/SeekArithmetic.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Ten minutes in microseconds.
constexpr int64_t kTenMinutes_us = 600000000;

TEST(SeekArithmetic, SliderEndOfATenMinuteFile)
{
    EXPECT_EQ(SeekTargetForSliderValue(kTenMinutes_us, 270, 270), kTenMinutes_us);
    EXPECT_EQ(PlayBarWidth(270, MainPlayBarShrink), 240);  // round(270 - 29.7)
    EXPECT_EQ(SliderValueForPosition(270, kTenMinutes_us, kTenMinutes_us), 270);
}

TEST(SeekArithmetic, Table)
{
    struct {
        int64_t position, duration;
        int maximum, value;
    } const toValue[] = {
        {0, kTenMinutes_us, 270, 0},
        {kTenMinutes_us / 2, kTenMinutes_us, 270, 135},
        {2222222, kTenMinutes_us, 270, 0},  // truncated
        {2222223, kTenMinutes_us, 270, 1},
        {-40000, 2000000, 270, -5},         // truncated toward zero
        {5000000, 0, 270, 0},               // no duration
        // 64-bit product: 407 x 9e12 overflows 32 bits.
        {9000000000000LL, 9000000000000LL, 407, 407},
    };
    // The value is maximum times position over duration, truncated toward zero. For example,
    // 2222222 × 270 / 600000000 is 0.99999994, giving 0, and -40000 × 270 / 2000000 is -5.4,
    // giving -5.
    for (const auto& c : toValue)
        EXPECT_EQ(SliderValueForPosition(c.maximum, c.position, c.duration), c.value) << c.position;

    // One step of 270 over ten minutes is 600000000 / 270 = 2222222.2, cut to 2222222. A zero
    // maximum or a negative duration gives 0.
    EXPECT_EQ(SeekTargetForSliderValue(kTenMinutes_us, 1, 270), 2222222);
    EXPECT_EQ(SeekTargetForSliderValue(kTenMinutes_us, 135, 270), 300000000);
    EXPECT_EQ(SeekTargetForSliderValue(kTenMinutes_us, 10, 0), 0);
    EXPECT_EQ(SeekTargetForSliderValue(-1, 135, 270), 0);  // duration unknown: from the start

    struct {
        int value;
        double shrink;
        int width;
    } const widths[] = {
        {0, MainPlayBarShrink, 0},  {1, MainPlayBarShrink, 1},   {100, MainPlayBarShrink, 89},
        {50, MainPlayBarShrink, 44},  // 44.5 rounds to even
        {407, ClipPlayBarShrink, 376}, {200, ClipPlayBarShrink, 185},
    };
    // The width subtracts the value times the shrink and rounds half to even, so 100 gives 89 and
    // 50 gives 44.
    for (const auto& c : widths)
        EXPECT_EQ(PlayBarWidth(c.value, c.shrink), c.width) << c.value << " " << c.shrink;
}

}  // namespace
}  // namespace tessaro
