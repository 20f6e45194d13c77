// Blur, five-point filter and mosaic. The blur and the filter work in place in
// storage order, so a pixel sees the new values of the rows below it. A row
// that has a distinct row below and above reads only those two (and itself,
// for the filter), so it is computed from them in one vectorisable sweep; the
// bottom and top rows read their own row as it changes and go pixel by pixel.
#include "editing/effects/FastFX.h"

#include "editing/effects/RowKernel.h"

#include <algorithm>
#include <cstdlib>

namespace tessaro {

namespace {

struct TNeighbourRows {
    int previous;  // storage row y - r, held to the image
    int next;      // storage row y + r, held to the image
};

inline TNeighbourRows NeighbourRows(int y, int r, int height)
{
    return {std::clamp(y - r, 0, height - 1), std::clamp(y + r, 0, height - 1)};
}

inline int LeftByte(int x, int r, int width)
{
    return std::clamp(x - r, 0, width - 1) * 3;
}

inline int RightByte(int x, int r, int width)
{
    return std::clamp(x + r, 0, width - 1) * 3;
}

// The columns whose neighbours at distance r are all inside the row: [first, last).
struct TInnerColumns {
    int first;
    int last;
};

inline TInnerColumns InnerColumns(int r, int width)
{
    int first = std::min(r, width);
    return {first, std::max(width - r, first)};
}

// One pixel, reading the image as it stands (the row may be the pixel's own).
inline void BlurPixel(uint8_t* out, const uint8_t* below, const uint8_t* above, int l, int rr)
{
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<uint8_t>((below[l + k] + below[rr + k] + above[l + k] + above[rr + k]) >> 2);
}

void BlurRowInPlace(TFastDIB& image, int y, int r)
{
    const int width = image.Width();
    const TNeighbourRows rows = NeighbourRows(y, r, image.Height());
    uint8_t* out = image.Row(y);
    const uint8_t* below = image.Row(rows.previous);
    const uint8_t* above = image.Row(rows.next);
    for (int x = 0; x < width; ++x)
        BlurPixel(out + x * 3, below, above, LeftByte(x, r, width), RightByte(x, r, width));
}

TESSARO_ROW_KERNEL void BlurRowBetween(uint8_t* __restrict out, const uint8_t* __restrict below,
                                       const uint8_t* __restrict above, int width, int r)
{
    const TInnerColumns inner = InnerColumns(r, width);
    for (int x = 0; x < inner.first; ++x)
        BlurPixel(out + x * 3, below, above, LeftByte(x, r, width), RightByte(x, r, width));
    const int d = 3 * r;
    for (int i = inner.first * 3; i < inner.last * 3; ++i)
        out[i] = static_cast<uint8_t>((below[i - d] + below[i + d] + above[i - d] + above[i + d]) >> 2);
    for (int x = inner.last; x < width; ++x)
        BlurPixel(out + x * 3, below, above, LeftByte(x, r, width), RightByte(x, r, width));
}

void BlurPass24(TFastDIB& image, int r)
{
    const int width = image.Width(), height = image.Height();
    if (width == 0 || height == 0)
        return;
    for (int y = 0; y < height; ++y) {
        const TNeighbourRows rows = NeighbourRows(y, r, height);
        if (rows.previous < y && rows.next > y)
            BlurRowBetween(image.Row(y), image.Row(rows.previous), image.Row(rows.next), width, r);
        else
            BlurRowInPlace(image, y, r);
    }
}

struct TWeights {
    int w1, w2, w3, w4, w5;
    int64_t sum;
};

inline int FilterValue(const TWeights& w, int bl, int br, int al, int ar, int centre)
{
    int64_t v = (static_cast<int64_t>(w.w1) * bl + static_cast<int64_t>(w.w2) * br +
                 static_cast<int64_t>(w.w3) * al + static_cast<int64_t>(w.w4) * ar +
                 static_cast<int64_t>(w.w5) * centre) /
                w.sum;
    return static_cast<int>(std::clamp<int64_t>(v, 0, 255));
}

inline void FilterPixel(const TWeights& w, uint8_t* out, const uint8_t* below, const uint8_t* above, int l,
                        int rr)
{
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<uint8_t>(
            FilterValue(w, below[l + k], below[rr + k], above[l + k], above[rr + k], out[k]));
}

void FilterRowInPlace(TFastDIB& image, int y, int r, const TWeights& w)
{
    const int width = image.Width();
    const TNeighbourRows rows = NeighbourRows(y, r, image.Height());
    uint8_t* out = image.Row(y);
    const uint8_t* below = image.Row(rows.previous);
    const uint8_t* above = image.Row(rows.next);
    for (int x = 0; x < width; ++x)
        FilterPixel(w, out + x * 3, below, above, LeftByte(x, r, width), RightByte(x, r, width));
}

// The weighted sum stays below 2^24 in magnitude here, so a float quotient
// truncates to exactly the integer quotient, and floats vectorise where
// integer division does not. Clamping the quotient before the truncation
// gives the same byte. Sum is int16_t when the sum stays below 2^15, so the
// multiplies run in 16-bit lanes.
template <typename Sum>
TESSARO_ROW_KERNEL void FilterRowBetween(uint8_t* __restrict out, const uint8_t* __restrict below,
                                         const uint8_t* __restrict above, int width, int r, const TWeights& w)
{
    const TInnerColumns inner = InnerColumns(r, width);
    for (int x = 0; x < inner.first; ++x)
        FilterPixel(w, out + x * 3, below, above, LeftByte(x, r, width), RightByte(x, r, width));
    const int d = 3 * r;
    const Sum w1 = static_cast<Sum>(w.w1), w2 = static_cast<Sum>(w.w2), w3 = static_cast<Sum>(w.w3),
              w4 = static_cast<Sum>(w.w4), w5 = static_cast<Sum>(w.w5);
    const float sum = static_cast<float>(w.sum);
    for (int i = inner.first * 3; i < inner.last * 3; ++i) {
        const Sum n = static_cast<Sum>(w1 * below[i - d] + w2 * below[i + d] + w3 * above[i - d] +
                                       w4 * above[i + d] + w5 * out[i]);
        const float q = std::min(std::max(static_cast<float>(n) / sum, 0.0f), 255.0f);
        out[i] = static_cast<uint8_t>(static_cast<int>(q));
    }
    for (int x = inner.last; x < width; ++x)
        FilterPixel(w, out + x * 3, below, above, LeftByte(x, r, width), RightByte(x, r, width));
}

// The same for weights known when compiling (sharpen and emboss): the
// compiler turns the division by a constant into multiplications that give
// the exact truncated quotient, in 16-bit lanes throughout.
template <int W1, int W2, int W3, int W4, int W5>
TESSARO_ROW_KERNEL void FilterRowBetweenFixed(uint8_t* __restrict out, const uint8_t* __restrict below,
                                              const uint8_t* __restrict above, int width, int r,
                                              const TWeights& w)
{
    constexpr int kSum = W1 + W2 + W3 + W4 + W5;
    static_assert(kSum != 0 && 255 * (std::abs(W1) + std::abs(W2) + std::abs(W3) + std::abs(W4) + std::abs(W5)) <
                                   (1 << 15));
    const TInnerColumns inner = InnerColumns(r, width);
    for (int x = 0; x < inner.first; ++x)
        FilterPixel(w, out + x * 3, below, above, LeftByte(x, r, width), RightByte(x, r, width));
    const int d = 3 * r;
    for (int i = inner.first * 3; i < inner.last * 3; ++i) {
        const int16_t n = static_cast<int16_t>(W1 * below[i - d] + W2 * below[i + d] + W3 * above[i - d] +
                                               W4 * above[i + d] + W5 * out[i]);
        const int16_t q = static_cast<int16_t>(n / static_cast<int16_t>(kSum));
        out[i] = static_cast<uint8_t>(std::clamp<int16_t>(q, 0, 255));
    }
    for (int x = inner.last; x < width; ++x)
        FilterPixel(w, out + x * 3, below, above, LeftByte(x, r, width), RightByte(x, r, width));
}

using TFilterRow = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int, int, const TWeights&);

TFilterRow FixedFilterRow(const TWeights& w)
{
    if (w.w1 == 1 && w.w2 == 1 && w.w3 == 1 && w.w4 == 1 && w.w5 == -10)
        return &FilterRowBetweenFixed<1, 1, 1, 1, -10>;
    if (w.w1 == 4 && w.w2 == 4 && w.w3 == -4 && w.w4 == -4 && w.w5 == 10)
        return &FilterRowBetweenFixed<4, 4, -4, -4, 10>;
    return nullptr;
}

void FivePointFilter24(TFastDIB& image, int r, const TWeights& w)
{
    const int width = image.Width(), height = image.Height();
    if (width == 0 || height == 0)
        return;
    const int64_t bound = 255 * (std::llabs(w.w1) + std::llabs(w.w2) + std::llabs(w.w3) + std::llabs(w.w4) +
                                 std::llabs(w.w5));
    const bool floatExact = bound < (int64_t{1} << 24);
    const bool fitsShort = bound < (int64_t{1} << 15);
    const TFilterRow fixed = FixedFilterRow(w);
    for (int y = 0; y < height; ++y) {
        const TNeighbourRows rows = NeighbourRows(y, r, height);
        if (floatExact && rows.previous < y && rows.next > y) {
            uint8_t* out = image.Row(y);
            const uint8_t* below = image.Row(rows.previous);
            const uint8_t* above = image.Row(rows.next);
            if (fixed)
                fixed(out, below, above, width, r, w);
            else if (fitsShort)
                FilterRowBetween<int16_t>(out, below, above, width, r, w);
            else
                FilterRowBetween<int32_t>(out, below, above, width, r, w);
        } else {
            FilterRowInPlace(image, y, r, w);
        }
    }
}

void PixelateBlocks24(TFastDIB& image, int64_t blockWidth, int64_t blockHeight)
{
    const int64_t width = image.Width(), height = image.Height();
    const int64_t halfX = (blockWidth >> 1) + (blockWidth & 1);
    const int64_t halfY = (blockHeight >> 1) + (blockHeight & 1);
    for (int64_t by = 0; by < height; by += blockHeight) {
        const int64_t sampleRow = std::min(by + halfY, height - 1);
        const int64_t bandEnd = std::min(by + blockHeight, height);
        // Every sample of this band lies at or right of its own block and at or
        // above the band's first row, so filling that row block by block never
        // overwrites a sample still to be read.
        uint8_t* first = image.Row(static_cast<int>(by));
        const uint8_t* samples = image.Row(static_cast<int>(sampleRow));
        for (int64_t bx = 0; bx < width; bx += blockWidth) {
            const uint8_t* s = samples + std::min(bx + halfX, width - 1) * 3;
            const uint8_t b = s[0], g = s[1], r = s[2];
            const int64_t blockEnd = std::min(bx + blockWidth, width);
            for (uint8_t* p = first + bx * 3; p < first + blockEnd * 3; p += 3) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        }
        // Samples of this band are all read: the other rows copy the first.
        for (int64_t y = by + 1; y < bandEnd; ++y)
            std::copy(first, first + width * 3, image.Row(static_cast<int>(y)));
    }
}

}  // namespace

void BlurPass(TFastDIB& image, int r)
{
    if (image.Bpp() != 24)
        return;
    // Distance 0 averages the pixel with itself; a negative one would reach
    // outside the picture.
    if (r <= 0)
        return;
    BlurPass24(image, r);
}

void DiagonalBlur(TFastDIB& image, int strength)
{
    for (int r = 1; r <= strength; ++r)
        BlurPass(image, r);
}

void FivePointFilter(TFastDIB& image, int r, int w1, int w2, int w3, int w4, int w5)
{
    if (image.Bpp() != 24)
        return;
    TWeights weights{w1, w2, w3, w4, w5, int64_t{w1} + w2 + w3 + w4 + w5};
    if (weights.sum == 0)
        weights.sum = 1;
    FivePointFilter24(image, r, weights);
}

void SharpenDiagonal(TFastDIB& image, int r)
{
    FivePointFilter(image, r, 1, 1, 1, 1, -10);
}

void EmbossDiagonal(TFastDIB& image, int r)
{
    FivePointFilter(image, r, 4, 4, -4, -4, 10);
}

void PixelateBlocks(TFastDIB& image, int blockWidth, int blockHeight)
{
    if (image.Bpp() != 24)
        return;
    const int64_t x = std::llabs(blockWidth), y = std::llabs(blockHeight);
    if (x == 0 || y == 0 || image.Width() == 0 || image.Height() == 0)
        return;
    PixelateBlocks24(image, x, y);
}

}  // namespace tessaro

