/*
 * Checks AddPixelNoise on flat images: amplitudes that add nothing, the range and set of offsets,
 * clamping at 0 and 255, mono against colour noise, and repeatability under a fixed seed. Each
 * random test seeds the generator first, so its outcome is fixed.
 */
#include "editing/effects/FastFX.h"
#include "EffectImages.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace tessaro {
namespace {

TEST(AddPixelNoise, AmplitudeZeroOrAMultipleOf256ChangesNothing)
{
    for (int amplitude : {0, 256, 512}) {
        TFastDIB dib = test::FilledImage(16, 16, {0, 128, 255});
        const auto before = test::PixelBytes(dib);
        AddPixelNoise(dib, amplitude, false);
        // The colour path and the mono path both run on the same image, so a change of any byte
        // from either one fails the test.
        AddPixelNoise(dib, amplitude, true);
        EXPECT_EQ(test::PixelBytes(dib), before) << amplitude;
    }
}

TEST(AddPixelNoise, FullAmplitudeMovesNoByteByMoreThan127)
{
    // From 127 the offsets -127..127 end at 0..254, from 128 at 1..255: an
    // offset of 128 would show at the top of the first, -128 at the foot of the second.
    RandSeed(1);
    for (int base : {127, 128}) {
        SCOPED_TRACE(base);
        TFastDIB dib = test::FilledImage(64, 64, {base, base, base});
        AddPixelNoise(dib, 255, false);
        // The ends start inverted so that the first byte sets both of them.
        int low = 255, high = 0;
        for (uint8_t b : test::PixelBytes(dib)) {
            low = std::min<int>(low, b);
            high = std::max<int>(high, b);
        }
        // 12288 draws from 255 values: both ends are reached.
        EXPECT_EQ(low, base - 127);
        EXPECT_EQ(high, base + 127);
    }
}

TEST(AddPixelNoise, OffsetsAreRandomBelowAmplitudeLessHalf)
{
    RandSeed(2);
    TFastDIB dib = test::FilledImage(32, 32, {100, 100, 100});
    AddPixelNoise(dib, 4, false);  // Random(4) - 2: -2..1
    std::set<int> seen;
    for (uint8_t b : test::PixelBytes(dib))
        seen.insert(b);
    EXPECT_EQ(seen, (std::set<int>{98, 99, 100, 101}));
    // Taken modulo 256: 260 acts as 4.
    TFastDIB wrapped = test::FilledImage(32, 32, {100, 100, 100});
    // Every byte must then land in the same 98..101 band as with amplitude 4.
    AddPixelNoise(wrapped, 260, false);
    for (uint8_t b : test::PixelBytes(wrapped))
        EXPECT_TRUE(b >= 98 && b <= 101);
}

TEST(AddPixelNoise, ClampsAtTheEnds)
{
    RandSeed(3);
    TFastDIB dib = test::FilledImage(32, 32, {0, 255, 0});
    AddPixelNoise(dib, 200, false);
    // Nothing wraps around: a wrapped black would land near 255 and a wrapped white near 0.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            auto p = test::PixelAt(dib, x, y);
            // Amplitude 200 gives offsets -100..99, so black clamps to 0..99 and white to
            // 155..255.
            EXPECT_LE(p[0], 99);
            EXPECT_GE(p[1], 155);
        }
}

TEST(AddPixelNoise, MonoMovesTheThreeBytesAlike)
{
    RandSeed(4);
    TFastDIB mono = test::FilledImage(32, 32, {120, 120, 120});
    AddPixelNoise(mono, 100, true);
    bool changed = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            auto p = test::PixelAt(mono, x, y);
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
            // This records that some pixel moved, so a mono path that ignored the amplitude could
            // not pass just by keeping three equal bytes.
            changed |= p[0] != 120;
        }
    EXPECT_TRUE(changed);

    TFastDIB colour = test::FilledImage(32, 32, {120, 120, 120});
    AddPixelNoise(colour, 100, false);
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            auto p = test::PixelAt(colour, x, y);
            differing += p[0] != p[1] || p[1] != p[2];
        }
    // Colour noise is expected to draw each byte's offset on its own, so more than 900 of the 1024
    // pixels must end with unequal bytes.
    EXPECT_GT(differing, 900);
}

TEST(AddPixelNoise, SameSeedSameNoise)
{
    TFastDIB a = test::FilledImage(9, 7, {50, 60, 70}), b = a;
    RandSeed(5);
    AddPixelNoise(a, 77, false);
    RandSeed(5);
    AddPixelNoise(b, 77, false);
    // Reseeding with the same value replays the same draws, so the two images must match byte for
    // byte.
    EXPECT_EQ(test::PixelBytes(a), test::PixelBytes(b));
}

}  // namespace
}  // namespace tessaro
