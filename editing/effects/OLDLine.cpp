#include "editing/effects/OLDLine.h"

#include <cmath>

namespace tessaro {

int TOLDLine::ScratchColumn(int width) const
{
    // Compared as a double: a line that has drifted far away (or a position
    // that is not a number) must not reach an integer conversion.
    const double column = std::nearbyint(X);
    return column >= 0 && column < width ? static_cast<int>(column) : -1;
}

void TOLDLine::DrawScratch(TBitmap& bitmap)
{
    const int c = ScratchColumn(bitmap.Width());
    if (c >= 0)
        bitmap.FillRect({c, 0, c + 1, bitmap.Height()}, Color);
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
