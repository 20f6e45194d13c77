/*
 * Multiplies two 24-bit working images byte by byte into a destination, after checking that each
 * source has the same depth and covers it, running one row kernel per storage row.
 */
#include "editing/effects/FastBlend.h"

#include "editing/effects/RowKernel.h"

#include <cstdint>

namespace tessaro {

namespace {

bool Covers(const TFastDIB& source, const TFastDIB& destination)
{
    // Equal depth and at least the destination's size keep each source's Row(y) reads within its
    // pixels.
    return source.Bpp() == destination.Bpp() && source.Width() >= destination.Width() &&
           source.Height() >= destination.Height();
}

// A plain byte loop: the compiler widens it to 16-bit lanes.
TESSARO_ROW_KERNEL void MultiplyRow(uint8_t* out, const uint8_t* a, const uint8_t* b, int bytes)
{
    // Each product is at most 65025, so shifting by 8 brings it back into a byte.
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>((a[i] * b[i]) >> 8);
}

}  // namespace

void MultiplyImages(TFastDIB& destination, const TFastDIB& source1, const TFastDIB& source2)
{
    if (destination.Bpp() != 24 || !Covers(source1, destination) || !Covers(source2, destination))
        return;
    // Three bytes per pixel, so a width of 10 gives 30 bytes per row.
    const int bytes = destination.Width() * 3;
    for (int y = 0; y < destination.Height(); ++y)
        MultiplyRow(destination.Row(y), source1.Row(y), source2.Row(y), bytes);
}

}  // namespace tessaro
