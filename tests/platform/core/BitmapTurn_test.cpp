#include "platform/core/BitmapTurn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {
namespace {

// Pixels named by letters, rows from the top; each letter its own colour.
TBitmap Picture(const std::vector<std::string>& rows)
{
    TBitmap b(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetPixel(x, y, static_cast<TColor>(rows[y][x]) * 0x010203u);
    return b;
}

std::vector<std::string> Letters(const TBitmap& b)
{
    std::vector<std::string> rows(static_cast<size_t>(b.Height()), std::string(static_cast<size_t>(b.Width()), '?'));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            rows[y][x] = static_cast<char>(b.Pixel(x, y) / 0x010203u);
    return rows;
}

TEST(BitmapTurnTest, QuarterTurnsGoClockwise)
{
    // Five pixels wide: each row's padding differs from the turned picture's.
    const TBitmap stored = Picture({"abcde", "fghij"});
    const struct {
        int degrees;
        std::vector<std::string> shown;
    } cases[] = {
        {0, {"abcde", "fghij"}},
        {90, {"fa", "gb", "hc", "id", "je"}},
        {180, {"jihgf", "edcba"}},
        {270, {"ej", "di", "ch", "bg", "af"}},
        {-90, {"ej", "di", "ch", "bg", "af"}},
        {450, {"fa", "gb", "hc", "id", "je"}},
    };
    // One bitmap takes every turn in a row, as a clip's pictures go into one.
    TBitmap turned(7, 7);
    for (const auto& c : cases) {
        TurnClockwise(stored, c.degrees, turned);
        EXPECT_EQ(Letters(turned), c.shown) << c.degrees;
        EXPECT_EQ(TurnSwapsSides(c.degrees), turned.Width() != stored.Width()) << c.degrees;
    }
    TurnClockwise(TBitmap(0, 3), 90, turned);
    EXPECT_EQ(turned.Width(), 3);
    EXPECT_EQ(turned.Height(), 0);
}

}  // namespace
}  // namespace tessaro
