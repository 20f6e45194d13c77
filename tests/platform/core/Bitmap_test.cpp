/*
 * Checks TBitmap's storage layout, clipped drawing and resizing. Rows are stored bottom-up at a
 * four-byte-aligned stride with pixels blue first, Draw clips the source to the target, and
 * SetSize keeps the top-left pixels.
 */
#include "platform/core/Bitmap.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(TBitmap, RowsAreBottomUpAndAligned)
{
    TBitmap bmp(5, 3);
    // Five pixels at three bytes make 15 bytes, rounded up to 16; three rows give 48.
    EXPECT_EQ(bmp.Stride(), 16);
    EXPECT_EQ(bmp.SizeInBytes(), 48u);
    // The top row lives at the end of the buffer.
    EXPECT_EQ(bmp.ScanLine(0), bmp.Bits() + 2 * 16);
    EXPECT_EQ(bmp.ScanLine(2), bmp.Bits());
    bmp.SetPixel(1, 0, 0x00112233);
    EXPECT_EQ(bmp.ScanLine(0)[3], 0x11);  // blue first
    EXPECT_EQ(bmp.ScanLine(0)[5], 0x33);
    EXPECT_EQ(bmp.Pixel(1, 0), 0x00112233u);
}

TEST(TBitmap, DrawClipsToTarget)
{
    TBitmap target(4, 4), source(3, 3);
    source.Clear(0x00FFFFFF);
    // Placed at (2, -1), source row 0 falls above the target and only target columns 2 and 3 are
    // covered.
    target.Draw(2, -1, source);
    EXPECT_EQ(target.Pixel(1, 0), 0u);
    EXPECT_EQ(target.Pixel(2, 0), 0x00FFFFFFu);
    EXPECT_EQ(target.Pixel(3, 1), 0x00FFFFFFu);
    EXPECT_EQ(target.Pixel(3, 2), 0u);
}

TEST(TBitmap, ResizeKeepsTopLeftPixels)
{
    TBitmap bmp(2, 2);
    bmp.SetPixel(0, 0, 0x0000FF);
    bmp.SetSize(3, 3);
    EXPECT_EQ(bmp.Pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(bmp.Pixel(2, 2), 0u);
}

}  // namespace
}  // namespace tessaro
