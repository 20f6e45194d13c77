/*
 * Checks BilinearStretch and MultiplyImages on 24-bit images: flat and edge values across sizes,
 * weight products near the top of unsigned 32 bits, refusal of empty, deeper or too-small inputs,
 * and the byte-times-byte shift-eight product kept to each image's own rows and bytes.
 */
#include "editing/effects/FastBlend.h"
#include "editing/effects/FastSize.h"
#include "EffectImages.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::Grid;

TEST(BilinearStretch, FlatWhiteStaysWhiteAtAnySize)
{
    const std::pair<int, int> sources[] = {{1, 1}, {2, 2}, {1, 5}, {7, 3}, {64, 48}};
    // The sizes include single pixels and destinations one pixel wide or high. A weight sum that
    // fell short of full would show as a byte below 255.
    const std::pair<int, int> destinations[] = {{1, 1}, {3, 5}, {17, 9}, {640, 1}, {1, 480}, {100, 75}};
    for (auto [sw, sh] : sources)
        for (auto [dw, dh] : destinations) {
            SCOPED_TRACE(testing::Message() << sw << "x" << sh << " -> " << dw << "x" << dh);
            TFastDIB source = test::FilledImage(sw, sh, {255, 255, 255});
            TFastDIB destination(dw, dh);
            BilinearStretch(source, destination);
            for (uint8_t b : test::PixelBytes(destination))
                ASSERT_EQ(b, 255);
        }
}

TEST(BilinearStretch, FirstPixelIsTheSourcesFirstPixel)
{
    RandSeed(21);
    TFastDIB source(9, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 27; ++x)
            source.Row(y)[x] = static_cast<uint8_t>(Random(256));
    // A smaller, a wider-and-shorter and a same-size destination, each of which must start from
    // the source's first pixel.
    for (auto [dw, dh] : {std::pair{4, 4}, std::pair{30, 2}, std::pair{9, 6}}) {
        TFastDIB destination(dw, dh);
        BilinearStretch(source, destination);
        EXPECT_EQ(test::PixelAt(destination, 0, 0), test::PixelAt(source, 0, 0));
    }
}

TEST(BilinearStretch, LargeWeightsStayUnsigned)
{
    // 2 x 1 source 0 | 255 into 4 columns: steps of 16384, the third column's
    // weight product is 65536 x 32768 = 2^31, past a signed 32-bit product.
    // (255 x 16384) >> 16 = 63, (255 x 32768) >> 16 = 127, (255 x 49152) >> 16 = 191.
    TFastDIB source = test::GreyImage({{0, 255}});
    TFastDIB destination(4, 1);
    BilinearStretch(source, destination);
    EXPECT_EQ(test::Channel(destination), (Grid{{0, 63, 127, 191}}));

    // Rows as well: 1 x 2 source, bottom 0 and top 255, into 1 x 4. The row
    // weights are 65536 - f and f + 1 (f = 0, 16384, 32768, 49152), so the
    // top row adds (255 x (f + 1)) >> 16.
    TFastDIB column = test::GreyImage({{0}, {255}});
    TFastDIB tall(1, 4);
    BilinearStretch(column, tall);
    EXPECT_EQ(test::Channel(tall), (Grid{{0}, {63}, {127}, {191}}));
}

TEST(BilinearStretch, TheLargestWeightProduct)
{
    // 65536 columns into 65536: the step is 65535, so column 1 has weight
    // 65535 on the first row (w0 = 65536): 65536 x 65535 = 4,294,901,760.
    // (255 x 65535) >> 16 = 254.
    TFastDIB source(65536, 1);
    // Only pixel 1 is set to 255. Pixel 0 stays as constructed and is expected to be 0.
    for (int k = 0; k < 3; ++k)
        source.Row(0)[3 + k] = 255;
    TFastDIB destination(65536, 1);
    BilinearStretch(source, destination);
    EXPECT_EQ(test::PixelAt(destination, 0, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(test::PixelAt(destination, 1, 0), (std::array<int, 3>{254, 254, 254}));
}

TEST(BilinearStretch, EmptyOrMismatchedImagesAreLeftAlone)
{
    TFastDIB source = test::FilledImage(4, 4, {9, 9, 9});
    TFastDIB noWidth(0, 5), noHeight(5, 0), empty;
    // Zero-width and zero-height destinations must be passed over without failing.
    BilinearStretch(source, noWidth);
    BilinearStretch(source, noHeight);
    TFastDIB destination = test::FilledImage(3, 3, {1, 2, 3});
    BilinearStretch(empty, destination);
    // A 32-bit source against a 24-bit destination is a depth mismatch, so the destination keeps
    // its 1, 2, 3.
    TFastDIB deep(4, 4, 32);
    BilinearStretch(deep, destination);
    EXPECT_EQ(test::PixelAt(destination, 2, 2), (std::array<int, 3>{1, 2, 3}));
}

TEST(MultiplyImages, ByteTimesByteShiftEight)
{
    struct Case {
        int a, b, product;
    };
    // Worked: 255 x 255 = 65025 >> 8 = 254, 200 x 128 = 25600 >> 8 = 100, 17 x 255 = 4335 >> 8 =
    // 16, and 255 x 1 = 255 >> 8 = 0.
    const Case cases[] = {{255, 255, 254}, {200, 128, 100}, {0, 255, 0}, {255, 1, 0}, {128, 128, 64}, {17, 255, 16}};
    for (const Case& c : cases) {
        TFastDIB s1 = test::FilledImage(5, 3, {c.a, c.a, c.a}), s2 = test::FilledImage(5, 3, {c.b, c.b, c.b});
        TFastDIB destination(5, 3);
        MultiplyImages(destination, s1, s2);
        for (uint8_t v : test::PixelBytes(destination))
            ASSERT_EQ(v, c.product) << c.a << " x " << c.b;
    }
}

TEST(MultiplyImages, UsesTheSameRowAndByteAndLeavesPadding)
{
    TFastDIB s1 = test::GreyImage({{10, 20}, {30, 40}});
    TFastDIB s2 = test::FilledImage(2, 2, {128, 0, 255});
    TFastDIB destination(2, 2);
    destination.Row(0)[6] = 77;  // padding after the row's two pixels
    MultiplyImages(destination, s1, s2);
    // At storage row 1, column 1, grey 40 against 128, 0 and 255 gives 5120 >> 8 = 20, then 0,
    // then 10200 >> 8 = 39. At row 0, column 0, grey 10 gives 5, 0 and 9.
    EXPECT_EQ(test::PixelAt(destination, 1, 1), (std::array<int, 3>{20, 0, 39}));
    EXPECT_EQ(test::PixelAt(destination, 0, 0), (std::array<int, 3>{5, 0, 9}));
    EXPECT_EQ(destination.Row(0)[6], 77);
}

TEST(MultiplyImages, SmallerSourcesAreRefused)
{
    TFastDIB small = test::FilledImage(2, 2, {255, 255, 255}), big = test::FilledImage(3, 3, {255, 255, 255});
    TFastDIB destination = test::FilledImage(3, 3, {7, 7, 7});
    // A 2x2 source in either place is smaller than the 3x3 destination, so nothing is written.
    MultiplyImages(destination, small, big);
    MultiplyImages(destination, big, small);
    EXPECT_EQ(test::PixelAt(destination, 2, 2), (std::array<int, 3>{7, 7, 7}));
    // Larger sources are fine: the destination's rows and bytes are read.
    TFastDIB d2(2, 2);
    MultiplyImages(d2, big, big);
    // The 3x3 sources into the 2x2 destination give 255 x 255 >> 8 = 254.
    EXPECT_EQ(test::PixelAt(d2, 1, 1), (std::array<int, 3>{254, 254, 254}));
}

}  // namespace
}  // namespace tessaro
