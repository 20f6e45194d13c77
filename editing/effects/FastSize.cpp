#include "editing/effects/FastSize.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessaro {

namespace {

struct TColumnStep {
    uint32_t left;    // byte offset of the left source column
    uint32_t right;   // byte offset of the right source column
    uint32_t weight;  // 16-bit fraction towards the right column
};

void BilinearStretch24(const TFastDIB& source, TFastDIB& destination)
{
    const int sw = source.Width(), sh = source.Height();
    const int dw = destination.Width(), dh = destination.Height();
    const int64_t xs = (static_cast<int64_t>(sw) - 1) * 65536 / dw;
    const int64_t ys = (static_cast<int64_t>(sh) - 1) * 65536 / dh;

    std::vector<TColumnStep> columns(static_cast<size_t>(dw));
    int64_t fx = 0;
    for (int i = 0; i < dw; ++i, fx += xs) {
        const uint32_t c0 = static_cast<uint32_t>(fx >> 16);
        const uint32_t c1 = std::min<uint32_t>(c0 + 1, static_cast<uint32_t>(sw - 1));
        columns[static_cast<size_t>(i)] = {c0 * 3, c1 * 3, static_cast<uint32_t>(fx & 65535)};
    }

    int64_t fy = 0;
    for (int j = 0; j < dh; ++j, fy += ys) {
        const int r0 = static_cast<int>(fy >> 16);
        const int r1 = r0 < sh - 1 ? r0 + 1 : r0;
        const uint32_t f = static_cast<uint32_t>(fy & 65535);
        // The row weights add up to 65537, so a flat 255 stays 255.
        const uint32_t w0 = 65536 - f, w1 = f + 1;
        const uint8_t* s0 = source.Row(r0);
        const uint8_t* s1 = source.Row(r1);
        uint8_t* out = destination.Row(j);
        for (int i = 0; i < dw; ++i, out += 3) {
            const TColumnStep& c = columns[static_cast<size_t>(i)];
            // Unsigned: 65536 x 65535 does not fit a signed 32-bit product.
            const uint32_t a01 = (w0 * c.weight) >> 16, a00 = w0 - a01;
            const uint32_t a11 = (w1 * c.weight) >> 16, a10 = w1 - a11;
            const uint8_t* p00 = s0 + c.left;
            const uint8_t* p01 = s0 + c.right;
            const uint8_t* p10 = s1 + c.left;
            const uint8_t* p11 = s1 + c.right;
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<uint8_t>((p00[k] * a00 + p01[k] * a01 + p10[k] * a10 + p11[k] * a11) >> 16);
        }
    }
}

}  // namespace

void BilinearStretch(const TFastDIB& source, TFastDIB& destination)
{
    if (destination.Bpp() != 24 || source.Bpp() != 24)
        return;
    // An empty destination would divide by zero; an empty source has nothing to read.
    if (destination.Width() == 0 || destination.Height() == 0 || source.Width() == 0 || source.Height() == 0)
        return;
    BilinearStretch24(source, destination);
}

}  // namespace tessaro
