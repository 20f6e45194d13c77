// The picture number burnt into the counted clips: 16 bits as a 4 x 4 grid
// of dark and light blocks near the upright picture's top left corner, big
// enough to survive any encoder at a sane quality. The clip maker paints it
// and the tests read it back from a decoded luma plane; no media library.
// Header-only.
#pragma once

#include <cstdint>

namespace tessaro::test {

constexpr int kCounterBits = 16;
constexpr int kCounterDark = 40;    // luma of a 0 bit (8-bit scale)
constexpr int kCounterLight = 215;  // luma of a 1 bit

// The side of one block in an upright picture of W x H.
inline int CounterBlock(int width, int height) { return (width < height ? width : height) / 8; }

// The bit an upright pixel (X, Y) shows of Number, or -1 outside the grid.
inline int CounterBitAt(int x, int y, int width, int height, int number)
{
    const int block = CounterBlock(width, height);
    if (block <= 0)
        return -1;
    const int column = x / block - 1, row = y / block - 1;
    if (column < 0 || column >= 4 || row < 0 || row >= 4)
        return -1;
    return (number >> (row * 4 + column)) & 1;
}

// Reads the number from an upright 8-bit luma plane; -1 when a block is
// neither clearly dark nor clearly light (a broken or smeared picture).
inline int ReadCounter(const uint8_t* luma, int stride, int width, int height)
{
    const int block = CounterBlock(width, height);
    if (block < 4)
        return -1;
    int number = 0;
    for (int bit = 0; bit < kCounterBits; ++bit) {
        const int left = (bit % 4 + 1) * block, top = (bit / 4 + 1) * block;
        // The inner half of the block, away from its edges' ringing.
        int sum = 0, count = 0;
        for (int y = top + block / 4; y < top + block - block / 4; ++y)
            for (int x = left + block / 4; x < left + block - block / 4; ++x, ++count)
                sum += luma[static_cast<long>(y) * stride + x];
        const int mean = count > 0 ? sum / count : 0;
        if (mean > 160)
            number |= 1 << bit;
        else if (mean > 95)
            return -1;
    }
    return number;
}

}  // namespace tessaro::test
