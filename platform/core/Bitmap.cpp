/*
 * Pixel access and drawing on TBitmap's bottom-up BGR buffer. Every method names rows from the top
 * through ScanLine and clips to the bitmap, so out-of-range coordinates are ignored.
 */
#include "platform/core/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace tessaro {

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_)
        return;
    // A fresh zeroed buffer, so new pixels are black; old row y goes to storage row height-1-y of
    // the new height, e.g. shrinking 4 rows to 2 keeps the top two.
    std::vector<uint8_t> data(static_cast<size_t>(StrideFor(width)) * height, 0);
    int keepW = std::min(width, width_), keepH = std::min(height, height_);
    for (int y = 0; y < keepH; ++y)
        std::memcpy(data.data() + static_cast<size_t>(height - 1 - y) * StrideFor(width), ScanLine(y),
                    static_cast<size_t>(keepW) * 3);
    // The sizes change only after the copy, since ScanLine above must still read the old layout.
    width_ = width;
    height_ = height;
    data_ = std::move(data);
}

TColor TBitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    const uint8_t* p = ScanLine(y) + x * 3;
    // Memory holds B, G, R; they are repacked as 0x00BBGGRR, with blue in bits 16-23 and red in
    // the low byte.
    return static_cast<TColor>(p[2]) | (static_cast<TColor>(p[1]) << 8) | (static_cast<TColor>(p[0]) << 16);
}

void TBitmap::SetPixel(int x, int y, TColor color)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    uint8_t* p = ScanLine(y) + x * 3;
    p[0] = static_cast<uint8_t>(color >> 16);
    p[1] = static_cast<uint8_t>(color >> 8);
    p[2] = static_cast<uint8_t>(color);
}

void TBitmap::FillRect(const TRect& rect, TColor color)
{
    // Right and Bottom are exclusive, and clipping first means an empty or off-bitmap rectangle
    // draws nothing.
    int left = std::max(rect.Left, 0), right = std::min(rect.Right, width_);
    int top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, height_);
    if (left >= right || top >= bottom)
        return;
    uint8_t b = static_cast<uint8_t>(color >> 16), g = static_cast<uint8_t>(color >> 8),
            r = static_cast<uint8_t>(color);
    for (int y = top; y < bottom; ++y) {
        uint8_t* p = ScanLine(y) + left * 3;
        for (int x = left; x < right; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

void TBitmap::Draw(int x, int y, const TBitmap& source)
{
    // A negative position skips source pixels: x = -3 copies source column 3 onto column 0.
    int srcX = std::max(0, -x), srcY = std::max(0, -y);
    int dstX = std::max(0, x), dstY = std::max(0, y);
    int w = std::min(source.width_ - srcX, width_ - dstX);
    int h = std::min(source.height_ - srcY, height_ - dstY);
    if (w <= 0 || h <= 0)
        return;
    for (int row = 0; row < h; ++row)
        std::memcpy(ScanLine(dstY + row) + dstX * 3, source.ScanLine(srcY + row) + srcX * 3,
                    static_cast<size_t>(w) * 3);
}

}  // namespace tessaro
