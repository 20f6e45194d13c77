#include "platform/core/BitmapTurn.h"

#include <cstddef>

namespace tessaro {

namespace {

inline void CopyPixel(uint8_t* to, const uint8_t* from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

}  // namespace

void TurnClockwise(const TBitmap& picture, int degrees, TBitmap& turned)
{
    const int quarters = ((degrees % 360 + 360) % 360) / 90;
    const int w = picture.Width();
    const int h = picture.Height();
    if (quarters == 0) {
        turned.Assign(picture);
        return;
    }
    turned.SetSize(quarters == 2 ? w : h, quarters == 2 ? h : w);
    if (w == 0 || h == 0)
        return;
    if (quarters == 2) {
        // Each source row lands as one row, read backwards.
        for (int y = 0; y < h; ++y) {
            const uint8_t* from = picture.ScanLine(y);
            uint8_t* to = turned.ScanLine(h - 1 - y) + (w - 1) * 3;
            for (int x = 0; x < w; ++x, to -= 3, from += 3)
                CopyPixel(to, from);
        }
        return;
    }
    // A quarter turn makes each source row a column: clockwise, row y is
    // column h-1-y read from the top; counter-clockwise (270), column y read
    // from the bottom. Rows are stored bottom-up: one row down is one stride back.
    const ptrdiff_t stride = turned.Stride();
    const ptrdiff_t step = quarters == 1 ? -stride : stride;
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = picture.ScanLine(y);
        uint8_t* to = turned.ScanLine(quarters == 1 ? 0 : w - 1) + (quarters == 1 ? h - 1 - y : y) * 3;
        for (int x = 0; x < w; ++x, to += step, from += 3)
            CopyPixel(to, from);
    }
}

}  // namespace tessaro
