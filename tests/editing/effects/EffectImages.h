// Small images for the effect tests, written and read by storage row.
#pragma once

#include "platform/core/FastDIB.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::test {

using Grid = std::vector<std::vector<int>>;  // [storage row][column], one value for all three bytes

inline TFastDIB GreyImage(const Grid& rows)
{
    TFastDIB dib(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x)
            for (int k = 0; k < 3; ++k)
                dib.Row(y)[x * 3 + k] = static_cast<uint8_t>(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    return dib;
}

// Byte k of every pixel.
inline Grid Channel(const TFastDIB& dib, int k = 0)
{
    Grid g(static_cast<size_t>(dib.Height()), std::vector<int>(static_cast<size_t>(dib.Width())));
    for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x)
            g[static_cast<size_t>(y)][static_cast<size_t>(x)] = dib.Row(y)[x * 3 + k];
    return g;
}

inline std::array<int, 3> PixelAt(const TFastDIB& dib, int x, int y)
{
    const uint8_t* p = dib.Row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

inline TFastDIB FilledImage(int width, int height, std::array<int, 3> bgr)
{
    TFastDIB dib(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                dib.Row(y)[x * 3 + k] = static_cast<uint8_t>(bgr[static_cast<size_t>(k)]);
    return dib;
}

// All pixel bytes, without the row padding.
inline std::vector<uint8_t> PixelBytes(const TFastDIB& dib)
{
    std::vector<uint8_t> bytes;
    for (int y = 0; y < dib.Height(); ++y)
        bytes.insert(bytes.end(), dib.Row(y), dib.Row(y) + dib.Width() * 3);
    return bytes;
}

}  // namespace tessaro::test
