/*
 * Checks PictureToBitmap, which turns a decoded picture into the converter's bitmap. In these
 * tests only the 320 by 240 BGR24 picture with 960-byte rows is used in place, with no scaler or
 * buffer. Odd sizes, padded rows and YUV pictures go through a libswscale context into the
 * converter's own buffer. The converter keeps that buffer, which never shrinks, and its scaler
 * between calls until ResetPictureConverter.
 */
#include "engine/codec/PictureConverter.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "LoadedLibraries.h"

namespace tessaro {
namespace {

using PictureConverter = test::LoadedLibraries;

// A BGR picture of its own buffer, each pixel a function of its place.
struct TBgrPicture {
    // The picture's first plane points into bytes, so the struct must stay where it was built: a
    // copy's picture would still point at the original vector. A linesize above width*3 leaves
    // padding that no pixel writes.
    TBgrPicture(int width, int height, int linesize) : width(width), height(height), bytes(linesize * height)
    {
        picture.data[0] = bytes.data();
        picture.linesize[0] = linesize;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = bytes.data() + y * linesize + x * 3;
                // Bytes go blue, green, red, as BGR24 stores them; at x 2, y 1 they are 7, 3 and
                // 5.
                p[0] = static_cast<uint8_t>(x * 3 + y);
                p[1] = static_cast<uint8_t>(x ^ y);
                p[2] = static_cast<uint8_t>(y * 5);
            }
        }
    }
    TColor ColorAt(int x, int y) const
    {
        const uint8_t* p = bytes.data() + y * picture.linesize[0] + x * 3;
        // Packs red lowest and blue highest to compare with the bitmap's Pixel; the pixel at x 2,
        // y 1 gives 0x070305.
        return static_cast<TColor>(p[2]) | static_cast<TColor>(p[1]) << 8 | static_cast<TColor>(p[0]) << 16;
    }
    int width, height;
    std::vector<uint8_t> bytes;
    TPicture picture;
};

void ExpectSamePixels(const TBitmap& bitmap, const TBgrPicture& source)
{
    ASSERT_EQ(bitmap.Width(), source.width);
    ASSERT_EQ(bitmap.Height(), source.height);
    // Counts every differing pixel rather than stopping at the first, so a failure shows how many.
    int mismatches = 0;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            mismatches += bitmap.Pixel(x, y) != source.ColorAt(x, y);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(PictureConverter, AlignedBgrPictureIsCopiedDirectly)
{
    TPictureConverter converter;
    TBgrPicture source(320, 240, 960);
    ASSERT_TRUE(PictureToBitmap(converter, source.picture, AV_PIX_FMT_BGR24, 240, 320));
    // Current points at the source's own bytes, so nothing was copied.
    EXPECT_EQ(converter.Current.data[0], source.picture.data[0]);
    EXPECT_EQ(converter.ToRGB, nullptr);
    EXPECT_EQ(converter.Buffer, nullptr);
    ExpectSamePixels(*converter.Bitmap, source);
}

TEST_F(PictureConverter, OddOrPaddedPicturesAreConverted)
{
    struct Case {
        int width, height, linesize;
    } cases[] = {
        {321, 241, 964},  // odd sizes, rows already the bitmap's stride
        {321, 240, 963},
        {320, 241, 960},
        {320, 240, 1024},  // rows wider than the bitmap's
    };
    for (const Case& c : cases) {
        TPictureConverter converter;
        TBgrPicture source(c.width, c.height, c.linesize);
        ASSERT_TRUE(PictureToBitmap(converter, source.picture, AV_PIX_FMT_BGR24, c.height, c.width));
        // A converted picture lands in the converter's own Picture planes, and Current points
        // there rather than at the source.
        EXPECT_EQ(converter.Current.data[0], converter.Picture.data[0]) << c.width << "x" << c.height;
        EXPECT_NE(converter.ToRGB, nullptr);
        ExpectSamePixels(*converter.Bitmap, source);
    }
}

TEST_F(PictureConverter, YuvPictureBecomesBgr)
{
    const int width = 64, height = 48;
    // The 4:2:0 chroma planes are half width and half height, a quarter of the luma. With U and V
    // at 128 the picture is neutral grey at luma 180.
    std::vector<uint8_t> y(width * height, 180), u(width * height / 4, 128), v(width * height / 4, 128);
    // Left half pure blue-ish: U high.
    for (int row = 0; row < height / 2; ++row)
        for (int col = 0; col < width / 4; ++col)
            u[row * (width / 2) + col] = 240;
    TPicture picture;
    picture.data[0] = y.data();
    picture.data[1] = u.data();
    picture.data[2] = v.data();
    picture.linesize[0] = width;
    picture.linesize[1] = picture.linesize[2] = width / 2;
    TPictureConverter converter;
    ASSERT_TRUE(PictureToBitmap(converter, picture, AV_PIX_FMT_YUV420P, height, width));
    // Taken from the right half at mid height, where U stayed 128, so all three channels must be
    // near grey.
    const TColor gray = converter.Bitmap->Pixel(width - 4, height / 2);
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>(gray >> shift & 0xFF), 192, 3);  // (180-16)*255/219
    // Taken from the left half, where U is 240: blue must saturate and green fall.
    const TColor left = converter.Bitmap->Pixel(4, height / 2);
    EXPECT_GT(static_cast<int>(left >> 16 & 0xFF), 250);  // blue
    EXPECT_LT(static_cast<int>(left >> 8 & 0xFF), 150);   // green
}

// libswscale's YUV-to-BGR path works in groups of 8 pixels: widths that are
// not a multiple of 8 must still fill their last columns.
TEST_F(PictureConverter, YuvPictureKeepsItsRightHandColumns)
{
    for (int width : {854, 852, 321, 330, 64}) {
        // Chroma width rounds up, so 321 wide has 161 chroma columns; each chroma plane has
        // height/2 rows.
        const int height = 16, chromaWidth = (width + 1) / 2;
        // A grey picture whose last two columns are white.
        std::vector<uint8_t> y(width * height, 128), u(chromaWidth * height / 2, 128),
            v(chromaWidth * height / 2, 128);
        for (int row = 0; row < height; ++row)
            y[row * width + width - 1] = y[row * width + width - 2] = 235;
        TPicture picture;
        picture.data[0] = y.data();
        picture.data[1] = u.data();
        picture.data[2] = v.data();
        picture.linesize[0] = width;
        picture.linesize[1] = picture.linesize[2] = chromaWidth;
        TPictureConverter converter;
        ASSERT_TRUE(PictureToBitmap(converter, picture, AV_PIX_FMT_YUV420P, height, width));
        for (int row : {0, height / 2, height - 1}) {
            for (int x = width - 8; x < width; ++x) {
                // Reads the red byte of the last eight columns on the first, middle and last rows.
                // Widths 854, 852, 321 and 330 leave 6, 4, 1 and 2 columns after the last full
                // group of 8; 64 leaves none.
                const int expected = x >= width - 2 ? 255 : 130;  // (128-16)*255/219
                EXPECT_NEAR(static_cast<int>(converter.Bitmap->Pixel(x, row) & 0xFF), expected, 6)
                    << width << " wide, column " << x << ", row " << row;
            }
        }
    }
}

TEST_F(PictureConverter, BufferOnlyGrowsAndScalerIsReused)
{
    TPictureConverter converter;
    TBgrPicture large(641, 480, 1923);
    TBgrPicture small(321, 240, 963);
    ASSERT_TRUE(PictureToBitmap(converter, large.picture, AV_PIX_FMT_BGR24, 480, 641));
    // The larger picture sizes the buffer first; the smaller one must then reuse it at the same
    // address and size.
    const int largeSize = converter.BufferSize;
    const uint8_t* buffer = converter.Buffer.get();
    ASSERT_TRUE(PictureToBitmap(converter, small.picture, AV_PIX_FMT_BGR24, 240, 321));
    EXPECT_EQ(converter.BufferSize, largeSize);
    EXPECT_EQ(converter.Buffer.get(), buffer);
    ExpectSamePixels(*converter.Bitmap, small);
    // A second conversion of the same size and format must keep the scaler the first one made.
    const SwsContext* scaler = converter.ToRGB.get();
    ASSERT_TRUE(PictureToBitmap(converter, small.picture, AV_PIX_FMT_BGR24, 240, 321));
    EXPECT_EQ(converter.ToRGB.get(), scaler);

    ResetPictureConverter(converter);
    EXPECT_EQ(converter.Bitmap, nullptr);
    EXPECT_EQ(converter.BufferSize, 0);
    EXPECT_EQ(converter.PixelFormat, AV_PIX_FMT_BGR24);
    EXPECT_FALSE(converter.HasCurrent);
}

TEST_F(PictureConverter, UnknownPixelFormatFails)
{
    TPictureConverter converter;
    TBgrPicture source(33, 33, 99);
    // A value past AV_PIX_FMT_NB names no pixel format, so the call must fail instead of
    // converting.
    EXPECT_FALSE(PictureToBitmap(converter, source.picture, AV_PIX_FMT_NB + 5, 33, 33));
}

}  // namespace
}  // namespace tessaro
