// The seek sliders' arithmetic: positions to slider values and back, and the
// width of the progress picture inside the slider's track. 64-bit integer
// arithmetic, divisions truncated toward zero; a zero divisor gives 0.
#pragma once

#include <cstdint>

namespace tessaro {

// How much of the slider's value the progress picture leaves out, so that
// it stays inside the track: the main window's and the clip dialog's.
constexpr double MainPlayBarShrink = 0.11;
constexpr double ClipPlayBarShrink = 0.075;

// Maximum x Position div Duration.
int SliderValueForPosition(int maximum, int64_t position_us, int64_t duration_us);
// Duration x Value div Maximum.
int64_t SeekTargetForSliderValue(int64_t duration_us, int value, int maximum);
// Round(Value - Value x Shrink), halves to even.
int PlayBarWidth(int value, double shrink);

}  // namespace tessaro
