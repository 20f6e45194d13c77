#include "platform/core/BitmapTurn.h"

#include <cstddef>
#include <cstring>

namespace tessaro {

TBitmap TurnedClockwise(const TBitmap& picture, int degrees)
{
    const int quarters = ((degrees % 360 + 360) % 360) / 90;
    const int w = picture.Width();
    const int h = picture.Height();
    if (quarters == 0)
        return picture;
    TBitmap turned(quarters == 2 ? w : h, quarters == 2 ? h : w);
    if (w == 0 || h == 0)
        return turned;
    // Each source row lands as one row (half turn) or one column (quarter turns).
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = picture.ScanLine(y);
        if (quarters == 2) {
            uint8_t* to = turned.ScanLine(h - 1 - y);
            for (int x = 0; x < w; ++x)
                std::memcpy(to + (w - 1 - x) * 3, from + x * 3, 3);
            continue;
        }
        // Clockwise: the source's row y is the turned column h-1-y, read from
        // the top; counter-clockwise (270): column y, read from the bottom.
        // Rows are stored bottom-up, so one row down is one stride back.
        const int column = quarters == 1 ? h - 1 - y : y;
        const ptrdiff_t down = -static_cast<ptrdiff_t>(turned.Stride());
        uint8_t* to = turned.ScanLine(quarters == 1 ? 0 : w - 1) + column * 3;
        const ptrdiff_t step = quarters == 1 ? down : -down;
        for (int x = 0; x < w; ++x, to += step)
            std::memcpy(to, from + x * 3, 3);
    }
    return turned;
}

}  // namespace tessaro
