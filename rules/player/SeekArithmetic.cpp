/*
 * Scales between microsecond positions and slider values by integer proportion.
 */
#include "rules/player/SeekArithmetic.h"

#include <cmath>
#include <limits>

namespace tessaro {

int SliderValueForPosition(int maximum, int64_t position_us, int64_t duration_us)
{
    if (duration_us == 0)
        return 0;
    // A position far past a short duration must not wrap the slider's int.
    const int64_t value = static_cast<int64_t>(maximum) * position_us / duration_us;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int64_t SeekTargetForSliderValue(int64_t duration_us, int value, int maximum)
{
    if (maximum == 0)
        return 0;
    // The inverse: 250 of 1000 over 120000000 us seeks to 30000000.
    return duration_us * value / maximum;
}

int PlayBarWidth(int value, double shrink)
{
    // Example: value 200 with the main shrink 0.11 gives 178.
    return static_cast<int>(std::nearbyint(value - value * shrink));
}

}  // namespace tessaro
