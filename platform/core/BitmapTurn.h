// Turning a picture by quarter turns: how a picture stored sideways (a phone's
// portrait clip) is shown upright.
#pragma once

#include "platform/core/Bitmap.h"

namespace tessaro {

// Picture turned Degrees clockwise (0, 90, 180 or 270; other values go to
// the quarter at or below them, modulo 360) into Turned, which takes the
// turned size: a quarter turn swaps width and height. Turned keeps its
// storage when its size stays, so a caller that turns every picture of a
// clip into one bitmap allocates once. Turned must not be Picture.
void TurnClockwise(const TBitmap& picture, int degrees, TBitmap& turned);

// Whether a turn of Degrees swaps a picture's width and height.
inline bool TurnSwapsSides(int degrees) { return ((degrees % 360 + 360) % 360) / 90 % 2 == 1; }

}  // namespace tessaro
