/*
 * Checks the per-channel lookup tables against chosen entries: brightness and contrast tables
 * built from one amount, ramps written by FillRamp, tables applied to the red, green and blue
 * bytes of a picture, and saturation done both by direct scaling and by its two tables. Table
 * tests give TableRow lists of index and value that ExpectTable checks one by one, so entries not
 * listed go unchecked. Picture tests fill a small image with one colour through test::FilledImage
 * and read pixels back with PixelAt.
 */
#include "editing/effects/FastFX.h"
#include "EffectImages.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::PixelAt;

// One amount and the entries its table must hold; the amount also labels failures through
// SCOPED_TRACE.
struct TableRow {
    int amount;
    std::vector<std::pair<int, int>> entries;  // index, value
};

void ExpectTable(const TChannelTable& t, const TableRow& row)
{
    SCOPED_TRACE(row.amount);
    for (auto [index, value] : row.entries)
        EXPECT_EQ(t[static_cast<size_t>(index)], value) << "index " << index;
}

TEST(BrightnessTable, TellingRows)
{
    // A positive amount raises the low end to the amount and a negative one lowers the high end to
    // 255 plus the amount, with a ramp between: at -64 the ramp runs 0 to 191, so 128 lands at 96.
    const std::vector<TableRow> rows = {
        {64, {{0, 64}, {128, 160}, {255, 255}}},
        {-64, {{0, 0}, {128, 96}, {255, 191}}},
        {1, {{0, 1}, {254, 255}, {255, 255}}},  // the ramp reaches 256 and is held at 255
        {300, {{0, 255}, {255, 255}}},          // limited to 255
    };
    for (const TableRow& row : rows) {
        TChannelTable t{};
        BrightnessTable(row.amount, t);
        ExpectTable(t, row);
    }
}

// -1, not 0, is the amount asserted to give the identity; -255 and 255 give flat tables.
TEST(BrightnessTable, MinusOneIsTheIdentityAndTheEndsAreFlat)
{
    TChannelTable t{};
    BrightnessTable(-1, t);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t[static_cast<size_t>(i)], i);
    BrightnessTable(-255, t);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t[static_cast<size_t>(i)], 0);
    BrightnessTable(255, t);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t[static_cast<size_t>(i)], 255);
}

TEST(ContrastTable, TellingRows)
{
    // A positive contrast sends 64 and below to 0 and 191 and above to 255 and spreads the rest:
    // (100 − 64) × 255 / 127 ≈ 72 and (128 − 64) × 255 / 127 ≈ 128.5, held as 129. A negative one
    // squeezes the range toward 128, and -255 turns it over.
    const std::vector<TableRow> rows = {
        {64, {{0, 0}, {63, 0}, {64, 0}, {100, 72}, {128, 129}, {191, 255}, {192, 255}}},
        {-64, {{0, 64}, {128, 128}, {255, 191}}},
        {-255, {{0, 255}, {255, 1}}},
        {255, {{0, 0}, {1, 255}, {255, 255}}},
    };
    for (const TableRow& row : rows) {
        TChannelTable t{};
        ContrastTable(row.amount, t);
        ExpectTable(t, row);
    }
}

TEST(ContrastTable, ThresholdFlatAndInverted)
{
    TChannelTable t{};
    ContrastTable(127, t);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t[static_cast<size_t>(i)], i < 128 ? 0 : 255) << i;
    // -128 flattens every entry to 128.
    ContrastTable(-128, t);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t[static_cast<size_t>(i)], 128) << i;
    ContrastTable(-255, t);
    for (int i = 1; i < 256; ++i)
        EXPECT_LE(t[static_cast<size_t>(i)], t[static_cast<size_t>(i - 1)]) << i;  // falling: tones inverted
}

TEST(FillRamp, EmptyOrBackwardRangeWritesNothing)
{
    TChannelTable t;
    t.fill(7);
    // A range whose end index equals or precedes its start writes nothing.
    FillRamp(t, 10, 0, 10, 255);
    FillRamp(t, 10, 0, 5, 255);
    for (uint8_t v : t)
        EXPECT_EQ(v, 7);
    // Indices outside the table are skipped, not written past it.
    FillRamp(t, -2, 0, 1, 3);
    // The ramp from index -2 at 0 to index 1 at 3 rises one per index, so index 0 gets 2 and index
    // 1 gets 3; index 2 lies outside the range.
    EXPECT_EQ(t[0], 2);
    EXPECT_EQ(t[1], 3);
    EXPECT_EQ(t[2], 7);
}

TEST(ApplyChannelTables, RedGreenBlueGoToBytesTwoOneZero)
{
    // FilledImage's three values are bytes 0, 1 and 2, so 30 is red: 64 + (30 × 49344 >> 16) = 64
    // + 22 = 86.
    TFastDIB dib = test::FilledImage(2, 2, {10, 20, 30});
    BrightenChannels(dib, 64, 0, 0);
    // The red table (+64) maps byte 2 only; amount 0 is the identity.
    EXPECT_EQ(PixelAt(dib, 1, 1), (std::array<int, 3>{10, 20, 86}));
    TFastDIB blue = test::FilledImage(1, 1, {10, 20, 30});
    BrightenChannels(blue, 0, 0, 64);
    // 64 + (10 x 49344 >> 16): the ramp's step is 192 x 65536 / 255 = 49344.
    EXPECT_EQ(PixelAt(blue, 0, 0), (std::array<int, 3>{71, 20, 30}));
}

TEST(StretchChannelContrast, MapsEveryChannel)
{
    TFastDIB dib = test::FilledImage(3, 1, {63, 100, 128});
    // Byte 3 is the first byte of the second pixel, so that pixel reads 191, 100, 128; contrast 64
    // maps every channel through the same table: 63 to 0, 191 to 255, 100 to 72, 128 to 129.
    dib.Row(0)[3] = 191;
    StretchChannelContrast(dib, 64, 64, 64);
    EXPECT_EQ(PixelAt(dib, 0, 0), (std::array<int, 3>{0, 72, 129}));
    EXPECT_EQ(PixelAt(dib, 1, 0), (std::array<int, 3>{255, 72, 129}));
}

TEST(ScaleSaturation, TellingRows)
{
    struct Case {
        int amount;
        std::array<int, 3> in, out;
    };
    // Amount 256 keeps the colour but adds one to each byte below 255, 0 turns the pixel grey, and
    // 384 pushes channels away from that grey; black becomes 1 at both 0 and 256.
    const Case cases[] = {
        {0, {200, 100, 50}, {117, 117, 117}},
        {128, {200, 100, 50}, {159, 109, 84}},
        {256, {200, 100, 50}, {201, 101, 51}},
        {384, {200, 100, 50}, {243, 93, 18}},
        {256, {0, 0, 0}, {1, 1, 1}},
        {256, {255, 255, 255}, {255, 255, 255}},
        {0, {0, 0, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        TFastDIB dib = test::FilledImage(2, 2, c.in);
        ScaleSaturation(dib, c.amount);
        EXPECT_EQ(PixelAt(dib, 0, 0), c.out);
        EXPECT_EQ(PixelAt(dib, 1, 1), c.out);
    }
}

TEST(ScaleSaturation, SameAsApplyingTheTables)
{
    // ScaleSaturation computes the scale per byte instead of looking it up.
    TFastDIB start(97, 5);
    for (int y = 0; y < 5; ++y)
        for (int i = 0; i < 97 * 3; ++i)
            start.Row(y)[i] = static_cast<uint8_t>(i * 7 + y * 51);
    // Amounts such as 5000 and -20 are included too: both paths must still give the same bytes.
    for (int amount : {0, 1, 108, 128, 255, 256, 384, 511, 5000, -20}) {
        SCOPED_TRACE(amount);
        TFastDIB scaled = start, tabled = start;
        ScaleSaturation(scaled, amount);
        TSaturationTables t;
        SaturationTables(amount, t);
        ApplySaturationTables(tabled, t);
        EXPECT_EQ(test::PixelBytes(scaled), test::PixelBytes(tabled));
    }
}

TEST(SaturationTables, AddedOneIsPartOfBothTables)
{
    TSaturationTables t;
    SaturationTables(256, t);
    EXPECT_EQ(t.Alpha[0], 1);
    EXPECT_EQ(t.Alpha[255], 256);
    // 350 is 200 + 100 + 50, the byte sum of the pixel used in TellingRows, and 117 is the grey
    // that pixel becomes at amount 0; at 256 its grey share is 0.
    EXPECT_EQ(t.Gray[350], 0);
    SaturationTables(0, t);
    EXPECT_EQ(t.Alpha[200], 0);
    EXPECT_EQ(t.Gray[350], 117);
}

}  // namespace
}  // namespace tessaro
