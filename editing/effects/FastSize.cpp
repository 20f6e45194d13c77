/*
 * Bilinear resizing of 24-bit images in 16.16 fixed point, either written out or multiplied into
 * an image. After the Stretchable check, Prepare builds per-destination-byte tables of left and
 * right source bytes and their fraction. Row then finds each destination row's two source rows,
 * spreads them through Spread's two cached slots and blends them in StretchRowKernel. Prepare must
 * run before Row, and the source must stay alive meanwhile, since only a pointer to it is kept.
 */
#include "editing/effects/FastSize.h"

#include "editing/effects/RowKernel.h"

#include <algorithm>
#include <cstdint>

namespace tessaro {

namespace {

// One destination row from the two spread source rows. Per byte: the column
// weight g splits each row weight (w0 below, w1 above; they add up to 65537,
// so a flat 255 stays 255) between the left and right columns. Unsigned
// 32-bit lanes: 65536 x 65535 does not fit a signed product, and the sum of
// the four terms stays below 2^24.
template <bool Multiply>
TESSARO_ROW_KERNEL void StretchRowKernel(uint8_t* __restrict out, const uint8_t* __restrict l0,
                                         const uint8_t* __restrict r0, const uint8_t* __restrict l1,
                                         const uint8_t* __restrict r1, const uint16_t* __restrict weight,
                                         uint32_t w0, uint32_t w1, int bytes)
{
    for (int b = 0; b < bytes; ++b) {
        const uint32_t g = weight[b];
        // a01 is the row weight's share for the right column and a00 the rest; for w0 = 65536 and
        // g = 32768 both come to 32768.
        const uint32_t a01 = (w0 * g) >> 16, a00 = w0 - a01;
        const uint32_t a11 = (w1 * g) >> 16, a10 = w1 - a11;
        const uint32_t v = (l0[b] * a00 + r0[b] * a01 + l1[b] * a10 + r1[b] * a11) >> 16;
        // The existing byte is scaled by the blend: 200 under v = 128 becomes 100.
        if constexpr (Multiply)
            out[b] = static_cast<uint8_t>((out[b] * v) >> 8);
        else
            out[b] = static_cast<uint8_t>(v);
    }
}

bool Stretchable(const TFastDIB& source, const TFastDIB& destination)
{
    // An empty destination would divide by zero; an empty source has nothing to read.
    return destination.Bpp() == 24 && source.Bpp() == 24 && destination.Width() != 0 &&
           destination.Height() != 0 && source.Width() != 0 && source.Height() != 0;
}

}  // namespace

void TStretchWorkspace::Prepare(const TFastDIB& source, int dw, int dh)
{
    const int sw = source.Width(), sh = source.Height();
    source_ = &source;
    dw_ = dw;
    dh_ = dh;
    // 64-bit so (sw - 1) x 65536 cannot overflow for wide sources; the step is truncated, so for
    // sw = 3 and dw = 4 it is 32768 and the destination columns sit at source 0, 0.5, 1 and 1.5.
    const int64_t xs = (static_cast<int64_t>(sw) - 1) * 65536 / dw;
    ys_ = (static_cast<int64_t>(sh) - 1) * 65536 / dh;
    const size_t bytes = static_cast<size_t>(dw) * 3;
    leftByte_.resize(bytes);
    rightByte_.resize(bytes);
    weight_.resize(bytes);
    int64_t fx = 0;
    for (int i = 0; i < dw; ++i, fx += xs) {
        const uint32_t c0 = static_cast<uint32_t>(fx >> 16);
        // i x xs stays below (sw - 1) x 65536, so c0 never reaches the last column when sw > 1;
        // the clamp only bites for a one-column source, where both sides read column 0.
        const uint32_t c1 = std::min<uint32_t>(c0 + 1, static_cast<uint32_t>(sw - 1));
        for (uint32_t k = 0; k < 3; ++k) {
            const size_t b = static_cast<size_t>(i) * 3 + k;
            leftByte_[b] = c0 * 3 + k;
            rightByte_[b] = c1 * 3 + k;
            weight_[b] = static_cast<uint16_t>(fx & 65535);
        }
    }
    // The source's rows may have changed since the last stretch.
    for (TSpreadRow& row : rows_) {
        row.source = -1;
        row.left.resize(bytes);
        row.right.resize(bytes);
    }
}

const TStretchWorkspace::TSpreadRow& TStretchWorkspace::Spread(int sourceRow, int keep)
{
    for (const TSpreadRow& row : rows_)
        if (row.source == sourceRow)
            return row;
    // Reuses the slot that does not hold keep, so the other row of the pair being built survives.
    TSpreadRow& row = rows_[0].source == keep ? rows_[1] : rows_[0];
    const uint8_t* s = source_->Row(sourceRow);
    const size_t bytes = row.left.size();
    for (size_t b = 0; b < bytes; ++b) {
        row.left[b] = s[leftByte_[b]];
        row.right[b] = s[rightByte_[b]];
    }
    row.source = sourceRow;
    return row;
}

template <bool Multiply>
void TStretchWorkspace::Row(int j, uint8_t* out)
{
    const int sh = source_->Height();
    const int64_t fy = static_cast<int64_t>(j) * ys_;
    const int r0 = static_cast<int>(fy >> 16);
    // As with the columns, r0 stays below sh - 1 for the j the callers here pass, so r1 equals r0
    // only for a one-row source.
    const int r1 = r0 < sh - 1 ? r0 + 1 : r0;
    const uint32_t f = static_cast<uint32_t>(fy & 65535);
    const TSpreadRow& below = Spread(r0, r1);
    const TSpreadRow& above = Spread(r1, r0);
    // The row weights are 65536 - f below and f + 1 above; out must hold dw_ x 3 bytes.
    StretchRowKernel<Multiply>(out, below.left.data(), below.right.data(), above.left.data(), above.right.data(),
                               weight_.data(), 65536 - f, f + 1, dw_ * 3);
}

// Explicit instantiations, since the template is defined only in this file.
template void TStretchWorkspace::Row<false>(int, uint8_t*);
template void TStretchWorkspace::Row<true>(int, uint8_t*);

void BilinearStretch(const TFastDIB& source, TFastDIB& destination, TStretchWorkspace& workspace)
{
    if (!Stretchable(source, destination))
        return;
    workspace.Prepare(source, destination.Width(), destination.Height());
    for (int j = 0; j < destination.Height(); ++j)
        workspace.Row<false>(j, destination.Row(j));
}

void BilinearStretch(const TFastDIB& source, TFastDIB& destination)
{
    // A fresh workspace, so every call of this form allocates its tables again.
    TStretchWorkspace workspace;
    BilinearStretch(source, destination, workspace);
}

void MultiplyStretched(TFastDIB& image, const TFastDIB& source, TStretchWorkspace& workspace)
{
    if (!Stretchable(source, image))
        return;
    workspace.Prepare(source, image.Width(), image.Height());
    for (int j = 0; j < image.Height(); ++j)
        workspace.Row<true>(j, image.Row(j));
}

}  // namespace tessaro
