// Turning a picture by quarter turns: how a picture stored sideways (a phone's
// portrait clip) is shown upright.
#pragma once

#include "platform/core/Bitmap.h"

namespace tessaro {

// Picture turned Degrees clockwise (0, 90, 180 or 270; any other value is
// taken to the nearest quarter below it, modulo 360). A quarter turn swaps
// width and height.
TBitmap TurnedClockwise(const TBitmap& picture, int degrees);

// Whether a turn of Degrees swaps a picture's width and height.
inline bool TurnSwapsSides(int degrees) { return ((degrees % 360 + 360) % 360) / 90 % 2 == 1; }

}  // namespace tessaro
