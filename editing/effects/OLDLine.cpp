#include "editing/effects/OLDLine.h"

#include <cmath>

namespace tessaro {

void TOLDLine::DrawScratch(TBitmap& bitmap)
{
    // Compared as a double: a line that has drifted far away (or a position
    // that is not a number) must not reach an integer conversion.
    const double column = std::nearbyint(X);
    if (column >= 0 && column < bitmap.Width()) {
        const int c = static_cast<int>(column);
        bitmap.FillRect({c, 0, c + 1, bitmap.Height()}, Color);
    }
    X += DX;
    --Life;
    if (Life <= 0)
        Done = true;
}

void TOLDLine::Release()
{
    delete this;
}

}  // namespace tessaro
