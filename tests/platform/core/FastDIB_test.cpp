/*
 * Checks TFastDIB, an image whose storage rows run bottom-up like TBitmap's. The tests cover its
 * stride and row table at each depth, loading from and drawing into a TBitmap, and how copies,
 * moves, borrowing, resizing and freeing treat the storage. A borrowed image points at the
 * bitmap's pixels until a load, resize or free gives it storage of its own, and a copy of it owns
 * its own pixels.
 */
#include "platform/core/FastDIB.h"

#include "platform/core/Bitmap.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tessaro {
namespace {

TEST(TFastDIB, StrideGapAndRowTableFollowTheDepth)
{
    struct Case {
        int bpp, stride, gap;
    };
    // Width 5: 24 bpp gives 15 bytes padded to 16 with a gap of 1, 32 bpp gives 20 with none, 8
    // bpp gives 5 padded to 8 with a gap of 3, and 16 bpp gives 10 padded to 12 with a gap of 2.
    // Gap is the padding at the end of each row.
    for (Case c : {Case{24, 16, 1}, Case{32, 20, 0}, Case{8, 8, 3}, Case{16, 12, 2}}) {
        SCOPED_TRACE(c.bpp);
        TFastDIB dib(5, 3, c.bpp);
        EXPECT_EQ(dib.Bpp(), c.bpp);
        EXPECT_EQ(dib.Stride(), c.stride);
        EXPECT_EQ(dib.Gap(), c.gap);
        EXPECT_EQ(dib.SizeInBytes(), static_cast<size_t>(c.stride) * 3);
        for (int y = 0; y < 3; ++y) {
            // Row(y) counts storage rows from the start of the buffer, unlike TBitmap::ScanLine,
            // which counts picture lines from the top.
            EXPECT_EQ(dib.Row(y), dib.Bits() + y * c.stride);
            EXPECT_EQ(dib.Rows()[y], dib.Row(y));
        }
    }
}

TEST(TFastDIB, UnknownDepthRaises)
{
    TFastDIB dib;
    // 12 bits per pixel is not among the depths handled, so SetSize raises Exception.
    EXPECT_THROW(dib.SetSize(4, 4, 12), Exception);
}

TEST(TFastDIB, LoadKeepsTheBitmapsStorageRows)
{
    TBitmap bmp(3, 2);
    bmp.SetPixel(0, 0, 0x00112233);  // top line
    bmp.SetPixel(2, 1, 0x00445566);  // bottom line
    TFastDIB dib;
    dib.LoadFromBitmap(bmp);
    ASSERT_EQ(dib.Width(), 3);
    ASSERT_EQ(dib.Height(), 2);
    // Loaded from a TBitmap, the image takes its 24-bit layout and stride.
    EXPECT_EQ(dib.Bpp(), 24);
    EXPECT_EQ(dib.Stride(), bmp.Stride());
    // Storage row 0 is the bottom line of the picture in both.
    const uint8_t* bottom = dib.Row(0) + 2 * 3;
    EXPECT_EQ(bottom[0], 0x44);
    EXPECT_EQ(bottom[1], 0x55);
    EXPECT_EQ(bottom[2], 0x66);
    const uint8_t* top = dib.Row(1);
    EXPECT_EQ(top[0], 0x11);
    EXPECT_EQ(top[2], 0x33);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(0, std::memcmp(dib.Row(y), bmp.ScanLine(1 - y), 9));
}

TEST(TFastDIB, DrawCopiesClippedToTheTarget)
{
    TFastDIB dib(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = dib.Row(y) + x * 3;
            p[0] = static_cast<uint8_t>(10 * x + y);  // blue: column and storage row
            p[1] = 1;
            p[2] = 2;
        }
    TBitmap target(4, 4);
    target.Clear(0x00FFFFFF);
    dib.Draw(target, 2, -1);
    // Picture line 1 of the image (storage row 1) lands on target line 0.
    EXPECT_EQ(target.Pixel(1, 0), 0x00FFFFFFu);
    EXPECT_EQ(target.ScanLine(0)[2 * 3], 1);   // column 0, storage row 1
    EXPECT_EQ(target.ScanLine(0)[3 * 3], 11);  // column 1, storage row 1
    EXPECT_EQ(target.ScanLine(1)[2 * 3], 0);   // column 0, storage row 0
    EXPECT_EQ(target.Pixel(2, 2), 0x00FFFFFFu);

    TBitmap whole(3, 3);
    dib.Draw(whole, 0, 0);
    // Drawn at the origin into a bitmap of the same size and layout, the two buffers compare equal
    // over the whole size.
    EXPECT_EQ(0, std::memcmp(whole.Bits(), dib.Bits(), dib.SizeInBytes()));
    dib.Draw(whole, 5, 0);  // entirely outside: nothing happens
    // An offset of -3 puts every row above the top, so this draw also leaves the target unchanged.
    dib.Draw(whole, 0, -3);
    EXPECT_EQ(0, std::memcmp(whole.Bits(), dib.Bits(), dib.SizeInBytes()));
}

TEST(TFastDIB, CopiesAndMovesKeepTheirOwnRowTable)
{
    TFastDIB a(2, 2);
    a.Row(1)[0] = 7;
    TFastDIB b = a;
    // The copy gets its own pixel buffer and a row table pointing into that buffer, not into the
    // source's.
    EXPECT_NE(b.Row(1), a.Row(1));
    EXPECT_EQ(b.Row(1)[0], 7);
    EXPECT_EQ(b.Row(1), b.Bits() + b.Stride());
    TFastDIB c = std::move(b);
    EXPECT_EQ(c.Row(1)[0], 7);
    EXPECT_EQ(c.Row(1), c.Bits() + c.Stride());
    // The moved-from image is left empty.
    EXPECT_EQ(b.Width(), 0);
}

TEST(TFastDIB, ABorrowedImageIsTheBitmapUntilItTakesStorageOfItsOwn)
{
    TBitmap bitmap(5, 3);
    TFastDIB view;
    view.Borrow(bitmap);
    EXPECT_EQ(view.Bits(), bitmap.Bits());
    EXPECT_EQ(view.Stride(), bitmap.Stride());
    view.Row(2)[0] = 200;  // storage row 2 is the picture's top line
    EXPECT_EQ(bitmap.Pixel(0, 0), 200u << 16);

    // A copy of the view owns a copy of the pixels.
    TFastDIB copy = view;
    EXPECT_NE(copy.Bits(), bitmap.Bits());
    copy.Row(2)[0] = 7;
    EXPECT_EQ(bitmap.ScanLine(0)[0], 200);

    // Loading, sizing or freeing the view leaves the bitmap alone.
    TBitmap other(5, 3);
    other.Clear(0x010203);
    // Loading gives the view storage of its own, so the bitmap's first byte keeps 200.
    view.LoadFromBitmap(other);
    EXPECT_NE(view.Bits(), bitmap.Bits());
    EXPECT_EQ(bitmap.ScanLine(0)[0], 200);
    view.Borrow(bitmap);
    // Resizing a borrowed view, even to a smaller size, leaves the bitmap's pixels as they were.
    view.SetSize(2, 2);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 200);
    view.Borrow(bitmap);
    view.Free();
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 200);
}

TEST(TFastDIB, SizingAgainKeepsTheStorageAndMakesItBlack)
{
    TFastDIB dib(8, 8);
    dib.Row(3)[5] = 9;
    const uint8_t* storage = dib.Bits();
    // Shrinking reuses the existing buffer and sets every byte of the new size to zero, including
    // where 9 was written.
    dib.SetSize(6, 6);
    EXPECT_EQ(dib.Bits(), storage);
    EXPECT_EQ(dib.Row(1), dib.Bits() + dib.Stride());
    for (size_t i = 0; i < dib.SizeInBytes(); ++i)
        ASSERT_EQ(dib.Bits()[i], 0) << i;
}

TEST(TFastDIB, FreeLeavesAnEmptyImage)
{
    TFastDIB dib(8, 8);
    dib.Free();
    EXPECT_EQ(dib.Width(), 0);
    EXPECT_EQ(dib.Height(), 0);
    EXPECT_EQ(dib.SizeInBytes(), 0u);
    TBitmap target(2, 2);
    // Drawing an empty image changes nothing in the target.
    dib.Draw(target, 0, 0);
    EXPECT_EQ(target.Pixel(0, 0), 0u);
}

}  // namespace
}  // namespace tessaro
