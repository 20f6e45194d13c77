/*
 * Checks TOLDLine, a one-column line that DrawScratch draws down the full height of a bitmap. Each
 * draw counts Life down, sets Done when Life runs out, and moves X by the drift. LineColumns finds
 * the drawn column by scanning for columns that are wholly in the given colour.
 */
#include "editing/effects/OLDLine.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessaro {
namespace {

// The columns of the bitmap that hold the colour over the full height.
std::vector<int> LineColumns(const TBitmap& bmp, TColor color)
{
    std::vector<int> columns;
    for (int x = 0; x < bmp.Width(); ++x) {
        bool full = true;
        for (int y = 0; y < bmp.Height(); ++y)
            full &= bmp.Pixel(x, y) == color;
        if (full)
            columns.push_back(x);
    }
    return columns;
}

TEST(TOLDLine, LifeTenIsDoneAfterTheTenthDraw)
{
    TBitmap bmp(8, 4);
    auto* line = new TOLDLine(3, 10, 0.0, 0x000000);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_FALSE(line->Done) << i;
        line->DrawScratch(bmp);
        // Life drops by one per draw. Done is checked before each draw and is set only after the
        // tenth.
        EXPECT_EQ(line->Life, 10 - i);
    }
    EXPECT_TRUE(line->Done);
    line->Release();
}

TEST(TOLDLine, DrawsOneColumnOverTheFullHeightInItsColour)
{
    TBitmap bmp(6, 5);
    bmp.Clear(0xFFFFFF);
    TOLDLine line(2, 50, 0.0, 0x0000FF);  // red
    line.DrawScratch(bmp);
    EXPECT_EQ(LineColumns(bmp, 0x0000FF), std::vector<int>{2});
    EXPECT_EQ(bmp.ScanLine(4)[2 * 3 + 2], 255);  // red is the third byte
    EXPECT_EQ(bmp.ScanLine(4)[2 * 3], 0);
    // Neighbouring columns on the top and bottom lines keep the white from the clear.
    EXPECT_EQ(bmp.Pixel(1, 0), 0xFFFFFFu);
    EXPECT_EQ(bmp.Pixel(3, 4), 0xFFFFFFu);
}

TEST(TOLDLine, DriftsAndRoundsHalvesToEven)
{
    // X = 1, 1.5, 2, 2.5, 3, 3.5: columns 1, 2, 2, 2, 3, 4.
    TOLDLine line(1, 100, 0.5, 0x000000);
    const int expected[] = {1, 2, 2, 2, 3, 4};
    for (int column : expected) {
        TBitmap bmp(8, 2);
        bmp.Clear(0xFFFFFF);
        line.DrawScratch(bmp);
        EXPECT_EQ(LineColumns(bmp, 0x000000), std::vector<int>{column});
    }
    // X moves on after each draw, so six steps of 0.5 from 1 end at 4.
    EXPECT_DOUBLE_EQ(line.X, 4.0);
}

TEST(TOLDLine, OutsideTheBitmapDrawsNothingButStillAges)
{
    struct Case {
        int x;
        double dx;
    };
    // Starting outside, or drifting out past either edge.
    for (Case c : {Case{-1, 0.0}, Case{5, 0.0}, Case{1000000, 0.0}, Case{4, 0.6}, Case{0, -0.6}}) {
        SCOPED_TRACE(c.x);
        TOLDLine line(c.x, 3, c.dx, 0x000000);
        if (c.x >= 0 && c.x < 5) {
            TBitmap first(5, 3);
            first.Clear(0xFFFFFF);
            line.DrawScratch(first);  // inside once
        }
        TBitmap bmp(5, 3);
        bmp.Clear(0xFFFFFF);
        line.DrawScratch(bmp);
        EXPECT_TRUE(LineColumns(bmp, 0x000000).empty());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(bmp.Pixel(x, y), 0xFFFFFFu);
    }
    // With infinite drift, the first draw lands at column 0 on an uncleared bitmap and the clear
    // wipes it. The second draw, at infinite X, must draw nothing yet still use up the life of 2.
    TOLDLine far(0, 2, std::numeric_limits<double>::infinity(), 0x000000);
    TBitmap bmp(5, 3);
    far.DrawScratch(bmp);
    bmp.Clear(0xFFFFFF);
    far.DrawScratch(bmp);  // X is infinite now
    EXPECT_TRUE(far.Done);
    EXPECT_EQ(bmp.Pixel(0, 0), 0xFFFFFFu);
}

}  // namespace
}  // namespace tessaro
