// The stretch and the stretched multiply against the resize written out
// pixel by pixel in its plainest form, over sizes that grow, shrink, keep and
// mix, including one-pixel sources and odd widths; and a workspace reused for
// many sizes gives what a fresh one gives.
#include "editing/effects/FastBlend.h"
#include "editing/effects/FastSize.h"
#include "EffectImages.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The resize, one destination pixel at a time.
void ReferenceStretch(const TFastDIB& s, TFastDIB& d)
{
    // Maps each destination pixel to a source position in 16.16 fixed point, stepping (source size
    // − 1) × 65536 / destination size per axis. For 160 → 1280 the x step is 159 × 65536 / 1280 =
    // 8140, so column 1279 lands at 1279 × 8140 >> 16 = 158 and its right neighbour is 159, the
    // last column. A one-pixel source gives a step of 0.
    const int sw = s.Width(), sh = s.Height(), dw = d.Width(), dh = d.Height();
    const int64_t xs = (static_cast<int64_t>(sw) - 1) * 65536 / dw;
    const int64_t ys = (static_cast<int64_t>(sh) - 1) * 65536 / dh;
    for (int j = 0; j < dh; ++j) {
        const int64_t fy = j * ys;
        const int r0 = static_cast<int>(fy >> 16);
        // On the last row, or with a one-row source, r1 repeats r0 so no row past the source is
        // read; c1 does the same for columns.
        const int r1 = r0 < sh - 1 ? r0 + 1 : r0;
        const uint32_t f = static_cast<uint32_t>(fy & 65535);
        // The two row weights sum to 65537, so a uniform value v comes out as v × 65537 >> 16 = v.
        const uint32_t w0 = 65536 - f, w1 = f + 1;
        for (int i = 0; i < dw; ++i) {
            const int64_t fx = i * xs;
            const int c0 = static_cast<int>(fx >> 16);
            const int c1 = std::min(c0 + 1, sw - 1);
            const uint32_t g = static_cast<uint32_t>(fx & 65535);
            // Each row weight is split by the column fraction g, and taking a00 and a10 as the
            // remainders keeps a00 + a01 = w0 and a10 + a11 = w1 despite the truncating shifts.
            // With f = 0 and g = 32768: w0 = 65536, w1 = 1, a01 = 32768, a00 = 32768, a11 = 0, a10
            // = 1.
            const uint32_t a01 = (w0 * g) >> 16, a00 = w0 - a01, a11 = (w1 * g) >> 16, a10 = w1 - a11;
            // Three bytes per pixel; the largest sum, 255 × 65537, fits in 32 bits before the
            // shift.
            for (int k = 0; k < 3; ++k)
                d.Row(j)[i * 3 + k] = static_cast<uint8_t>(
                    (s.Row(r0)[c0 * 3 + k] * a00 + s.Row(r0)[c1 * 3 + k] * a01 + s.Row(r1)[c0 * 3 + k] * a10 +
                     s.Row(r1)[c1 * 3 + k] * a11) >>
                    16);
        }
    }
}

// Every byte is Random(256), so the pictures depend only on the seed each test sets first.
TFastDIB Noise(int w, int h)
{
    TFastDIB dib(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            dib.Row(y)[x] = static_cast<uint8_t>(Random(256));
    return dib;
}

// Source and destination sizes: growing, shrinking, unchanged, one-pixel and one-row or one-column
// sources, odd widths, and pairs that grow one axis while shrinking the other.
const std::pair<std::pair<int, int>, std::pair<int, int>> kSizes[] = {
    {{160, 120}, {1280, 720}}, {{37, 23}, {333, 187}}, {{1, 1}, {5, 3}},   {{1, 7}, {9, 2}},
    {{7, 1}, {3, 11}},         {{64, 48}, {17, 9}},    {{50, 50}, {50, 50}}, {{9, 120}, {200, 31}},
    {{2, 2}, {1, 1}},          {{300, 20}, {7, 400}},
};

TEST(BilinearStretch, MatchesTheResizePixelByPixel)
{
    RandSeed(5);
    // One workspace serves every size in turn, so each call after the first starts from a
    // workspace left by a different pair; its result must still equal the fresh call's.
    TStretchWorkspace reused;
    for (const auto& [from, to] : kSizes) {
        SCOPED_TRACE(testing::Message() << from.first << "x" << from.second << " -> " << to.first << "x"
                                        << to.second);
        const TFastDIB source = Noise(from.first, from.second);
        TFastDIB expected(to.first, to.second), fresh(to.first, to.second), again(to.first, to.second);
        ReferenceStretch(source, expected);
        BilinearStretch(source, fresh);
        BilinearStretch(source, again, reused);
        EXPECT_EQ(test::PixelBytes(fresh), test::PixelBytes(expected));
        EXPECT_EQ(test::PixelBytes(again), test::PixelBytes(expected));
    }
}

TEST(MultiplyStretched, IsTheStretchThenTheMultiply)
{
    RandSeed(6);
    TStretchWorkspace reused;
    for (const auto& [from, to] : kSizes) {
        SCOPED_TRACE(testing::Message() << from.first << "x" << from.second << " -> " << to.first << "x"
                                        << to.second);
        TFastDIB source = Noise(from.first, from.second);
        const TFastDIB image = Noise(to.first, to.second);
        TFastDIB stretched(to.first, to.second), expected(to.first, to.second);
        ReferenceStretch(source, stretched);
        // The expected fused result: the reference stretch, then the plain multiply of image by
        // it, written into expected.
        MultiplyImages(expected, image, stretched);
        // MultiplyStretched works in place on a copy of image and stretches source to image's size
        // itself.
        TFastDIB fused = image;
        MultiplyStretched(fused, source, reused);
        EXPECT_EQ(test::PixelBytes(fused), test::PixelBytes(expected));
        // The same workspace with the source's pixels changed in place.
        for (int x = 0; x < source.Width() * 3; ++x)
            source.Row(0)[x] ^= 0x5A;
        // The source keeps its size but its first row changes, so the fused result must follow the
        // new bytes, not anything the workspace kept from the call before.
        ReferenceStretch(source, stretched);
        MultiplyImages(expected, image, stretched);
        fused = image;
        MultiplyStretched(fused, source, reused);
        EXPECT_EQ(test::PixelBytes(fused), test::PixelBytes(expected));
    }
}

TEST(MultiplyStretched, EmptyOrDeeperImagesAreLeftAlone)
{
    TStretchWorkspace workspace;
    TFastDIB image = test::FilledImage(3, 3, {1, 2, 3});
    // deep is built with 32 as its third argument; empty has no pixels.
    TFastDIB empty, deep(4, 4, 32);
    MultiplyStretched(image, empty, workspace);
    MultiplyStretched(image, deep, workspace);
    EXPECT_EQ(test::PixelAt(image, 2, 2), (std::array<int, 3>{1, 2, 3}));
    TFastDIB none;
    // An empty destination gets nothing stretched into it and stays zero wide.
    MultiplyStretched(none, image, workspace);
    EXPECT_EQ(none.Width(), 0);
}

}  // namespace
}  // namespace tessaro
