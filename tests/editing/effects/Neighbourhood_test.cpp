// Blur, five-point filter and mosaic: hand-worked tables, a literal
// one-pixel-at-a-time model of the in-place passes, and the storage direction.
#include "editing/effects/FastFX.h"
#include "EffectImages.h"
#include "platform/core/Bitmap.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaro {
namespace {

using test::Channel;
using test::GreyImage;
using test::Grid;

// The passes as plainly as they can be said: storage rows upwards, columns
// rightwards, each pixel written at once, so later pixels read new values.
struct Weights {
    int w1, w2, w3, w4, w5;
};

void ModelPass(Grid& p, int r, bool blur, Weights w = {})
{
    const int h = static_cast<int>(p.size()), wd = static_cast<int>(p[0].size());
    int sum = w.w1 + w.w2 + w.w3 + w.w4 + w.w5;
    if (sum == 0)
        sum = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < wd; ++x) {
            auto& yp = p[static_cast<size_t>(std::max(y - r, 0))];
            auto& yn = p[static_cast<size_t>(std::min(y + r, h - 1))];
            size_t xl = static_cast<size_t>(std::max(x - r, 0)), xr = static_cast<size_t>(std::min(x + r, wd - 1));
            int& out = p[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (blur)
                out = (yp[xl] + yp[xr] + yn[xl] + yn[xr]) >> 2;
            else
                out = std::clamp(
                    (w.w1 * yp[xl] + w.w2 * yp[xr] + w.w3 * yn[xl] + w.w4 * yn[xr] + w.w5 * out) / sum, 0, 255);
        }
}

const Weights kSharpen{1, 1, 1, 1, -10};
const Weights kEmboss{4, 4, -4, -4, 10};

const Grid kCentre200 = {{100, 100, 100}, {100, 200, 100}, {100, 100, 100}};

// Worked by hand from the centre-200 image at distance 1, storage row 0 first.
// Blur, e.g. row 0: (100+100+100+200)>>2 = 125; (125+100+100+100)>>2 = 106; (106+100+200+100)>>2 = 126.
// Sharpen (sum -6), e.g. row 0 column 0: (100+100+100+200-1000)/-6 = 83;
//   the centre (83+83+100+100-2000)/-6 = 272 -> 255.
// Emboss (sum 10), e.g. row 0 column 0: (400+400-400-800+1000)/10 = 60; the centre (240+212-800+2000)/10 = 165.
TEST(DiagonalFilters, CentreImageAtStrengthOne)
{
    struct Case {
        const char* name;
        void (*run)(TFastDIB&);
        Grid expected;
    };
    const Case cases[] = {
        {"blur", [](TFastDIB& d) { DiagonalBlur(d, 1); }, {{125, 106, 126}, {107, 112, 108}, {104, 104, 106}}},
        {"sharpen", [](TFastDIB& d) { SharpenDiagonal(d, 1); }, {{83, 102, 83}, {102, 255, 102}, {73, 103, 73}}},
        {"emboss", [](TFastDIB& d) { EmbossDiagonal(d, 1); }, {{60, 84, 53}, {77, 165, 74}, {116, 74, 126}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFastDIB dib = GreyImage(kCentre200);
        c.run(dib);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Channel(dib, k), c.expected);
    }
    // The model agrees with the hand-worked tables.
    Grid blur = kCentre200, sharpen = kCentre200, emboss = kCentre200;
    ModelPass(blur, 1, true);
    ModelPass(sharpen, 1, false, kSharpen);
    ModelPass(emboss, 1, false, kEmboss);
    EXPECT_EQ(blur, cases[0].expected);
    EXPECT_EQ(sharpen, cases[1].expected);
    EXPECT_EQ(emboss, cases[2].expected);
}

TEST(DiagonalFilters, FlatImageKeepsItsValueUnderSharpenAndEmboss)
{
    for (int r : {1, 2, 5, 10}) {
        TFastDIB dib = test::FilledImage(13, 9, {0, 77, 255});
        const auto before = test::PixelBytes(dib);
        SharpenDiagonal(dib, r);
        EXPECT_EQ(test::PixelBytes(dib), before) << r;
        EmbossDiagonal(dib, r);
        EXPECT_EQ(test::PixelBytes(dib), before) << r;
    }
}

Grid RandomGrid(int width, int height)
{
    Grid g(static_cast<size_t>(height), std::vector<int>(static_cast<size_t>(width)));
    for (auto& row : g)
        for (int& v : row)
            v = Random(256);
    return g;
}

// The fast rows (between two other rows, inner columns in one sweep) must give
// exactly what the one-pixel-at-a-time model gives, edges and all.
TEST(DiagonalFilters, MatchTheModelOnAnySizeAndDistance)
{
    RandSeed(11);
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 4}, {7, 5}, {37, 23}, {64, 3}};
    for (auto [w, h] : sizes)
        for (int r : {1, 2, 3, 4, 10}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " r=" << r);
            const Grid start = RandomGrid(w, h);

            Grid blur = start;
            ModelPass(blur, r, true);
            TFastDIB dib = GreyImage(start);
            BlurPass(dib, r);
            EXPECT_EQ(Channel(dib, 1), blur);

            // Small weights sum in 16 bits, larger ones in 32, huge ones in 64.
            for (Weights wt : {kSharpen, kEmboss, Weights{3, -1, 2, 0, -4}, Weights{1, 2, 3, 4, -10},
                               Weights{100, 0, 0, -50, 29}, Weights{70000, -3, 0, 0, 1}}) {
                Grid model = start;
                ModelPass(model, r, false, wt);
                TFastDIB f = GreyImage(start);
                FivePointFilter(f, r, wt.w1, wt.w2, wt.w3, wt.w4, wt.w5);
                EXPECT_EQ(Channel(f, 2), model) << wt.w1 << "," << wt.w2 << "," << wt.w3 << "," << wt.w4 << ","
                                                << wt.w5;
            }
        }
}

TEST(DiagonalBlur, RunsDistancesOneToStrength)
{
    RandSeed(12);
    const Grid start = RandomGrid(20, 11);
    Grid model = start;
    for (int r = 1; r <= 3; ++r)
        ModelPass(model, r, true);
    TFastDIB dib = GreyImage(start);
    DiagonalBlur(dib, 3);
    EXPECT_EQ(Channel(dib), model);

    TFastDIB untouched = GreyImage(start);
    DiagonalBlur(untouched, 0);
    DiagonalBlur(untouched, -2);
    EXPECT_EQ(Channel(untouched), start);
}

TEST(DiagonalBlur, OnePixelHighImageReadsItsOwnRow)
{
    // Worked: (0+40+0+40)>>2 = 20, (20+80+20+80)>>2 = 50, (50+120+50+120)>>2 = 85, (85+120+85+120)>>2 = 102.
    TFastDIB dib = GreyImage({{0, 40, 80, 120}});
    DiagonalBlur(dib, 1);
    EXPECT_EQ(Channel(dib), (Grid{{20, 50, 85, 102}}));
}

// A picture with its top half one value and its bottom half another, drawn
// through TBitmap so the picture's top is the last storage row.
TBitmap HalvesPicture(TColor top, TColor bottom)
{
    TBitmap bmp(2, 4);
    bmp.FillRect({0, 0, 2, 2}, top);
    bmp.FillRect({0, 2, 2, 4}, bottom);
    return bmp;
}

Grid EmbossedPictureLines(const TBitmap& bmp)
{
    TFastDIB dib;
    dib.LoadFromBitmap(bmp);
    EmbossDiagonal(dib, 1);
    TBitmap out(2, 4);
    dib.Draw(out, 0, 0);
    Grid lines;  // picture lines from the top, blue byte
    for (int y = 0; y < 4; ++y)
        lines.push_back({out.ScanLine(y)[0], out.ScanLine(y)[3]});
    return lines;
}

TEST(EmbossDiagonal, LightComesFromBelowInThePicture)
{
    // +4 on the corners below, -4 above. Storage rows upwards:
    // dark top:  rows 0, 1 stay 255; row 2: (8 x 255)/10 = 204; row 3 reads itself: 163, 98.
    // dark bottom: rows 0, 1 give 0; row 2: (-8 x 255 + 10 x 255)/10 = 51; row 3: 91, 157.
    EXPECT_EQ(EmbossedPictureLines(HalvesPicture(0x000000, 0xFFFFFF)),
              (Grid{{163, 98}, {204, 204}, {255, 255}, {255, 255}}));
    EXPECT_EQ(EmbossedPictureLines(HalvesPicture(0xFFFFFF, 0x000000)), (Grid{{91, 157}, {51, 51}, {0, 0}, {0, 0}}));
}

TEST(PixelateBlocks, TenByTenInBlocksOfFour)
{
    // Blue holds the column, green the storage row.
    TFastDIB dib(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            dib.Row(y)[x * 3] = static_cast<uint8_t>(x);
            dib.Row(y)[x * 3 + 1] = static_cast<uint8_t>(y);
            dib.Row(y)[x * 3 + 2] = 99;
        }
    PixelateBlocks(dib, 4, 4);
    // Blocks 4, 4, 2 wide; sampled half a block (2) in, the last past the edge at 9.
    const int sample[10] = {2, 2, 2, 2, 6, 6, 6, 6, 9, 9};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(test::PixelAt(dib, x, y), (std::array<int, 3>{sample[x], sample[y], 99}))
                << "column " << x << " row " << y;
}

TEST(PixelateBlocks, OneByOneTakesTheNeighbourRightAndAbove)
{
    const Grid start = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    TFastDIB dib = GreyImage(start);
    PixelateBlocks(dib, 1, 1);
    EXPECT_EQ(Channel(dib), (Grid{{5, 6, 6}, {8, 9, 9}, {8, 9, 9}}));
}

TEST(PixelateBlocks, SizesTakenAsMagnitudesZeroDoesNothing)
{
    const Grid start = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    TFastDIB negative = GreyImage(start), positive = GreyImage(start);
    PixelateBlocks(negative, -3, -2);
    PixelateBlocks(positive, 3, 2);
    EXPECT_EQ(Channel(negative), Channel(positive));
    // 3 x 2 blocks: samples at column 2 (then 3, the last) and row 1 (then 2, the last).
    EXPECT_EQ(Channel(positive), (Grid{{7, 7, 7, 8}, {7, 7, 7, 8}, {11, 11, 11, 12}}));

    TFastDIB zero = GreyImage(start);
    PixelateBlocks(zero, 0, 5);
    PixelateBlocks(zero, 5, 0);
    EXPECT_EQ(Channel(zero), start);
    // A block larger than the picture samples the last pixel.
    TFastDIB huge = GreyImage(start);
    PixelateBlocks(huge, 1 << 30, 1 << 30);
    EXPECT_EQ(Channel(huge), (Grid{{12, 12, 12, 12}, {12, 12, 12, 12}, {12, 12, 12, 12}}));
}

}  // namespace
}  // namespace tessaro
