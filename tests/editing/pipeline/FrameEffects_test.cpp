/*
 * Exercises the frame effects: ApplyFrameEffects on the region of a TBitmap that a task sets, the
 * saturation amount ApplyEffectChain works out from its values, TTaskFrameEffects keeping its own
 * copies of a task and its old-film lines, and ApplyOldFilm with its overlay and lines.
 * FakeOverlay supplies uniform grey pictures through the overlay source interface and counts
 * decodes and rewinds, so the tests can trace how FetchOverlayPicture takes two pictures per call
 * and rewinds at the end. Results are compared against Pattern pictures, whose neighbouring pixels
 * differ.
 */
#include <gtest/gtest.h>

#include <memory>

#include "editing/effects/FastFX.h"
#include "editing/pipeline/FrameEffects.h"
#include "platform/core/Random.h"

namespace tessaro {
namespace {

// Low byte x × 7, middle byte y × 5, high byte (x + y) & 0x7F, each wrapping; pixel (1, 0) is
// 0x010007.
TBitmap Pattern(int w, int h)
{
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, static_cast<TColor>(((x * 7) & 0xFF) | (((y * 5) & 0xFF) << 8) | (((x + y) & 0x7F) << 16)));
    return b;
}

// Equal only with the same size and every byte the same.
bool SameBytes(const TBitmap& a, const TBitmap& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Bits(), a.Bits() + a.SizeInBytes(), b.Bits());
}

// HasEffect over the whole w × h picture, with every amount left at its default.
TTree EffectTask(int w, int h)
{
    TTree t;
    t.HasEffect = true;
    t.EffectRight = w;
    t.EffectBottom = h;
    return t;
}

// An overlay video of Frames uniform pictures; picture k has grey level Level(k).
class FakeOverlay : public TOverlaySource {
public:
    explicit FakeOverlay(int frames) : frames_(frames) {}
    // Counts each call; past the last picture it sets the end flag and fails, otherwise it holds
    // the next index.
    bool DecodeNextFrame() override
    {
        ++decodes;
        if (position_ >= frames_) {
            eof_ = true;
            return false;
        }
        held_ = position_++;
        return true;
    }
    bool EndOfStream() const override { return eof_; }
    // Back to picture 0 with the end flag cleared; rewinds counts the calls.
    bool Rewind() override
    {
        ++rewinds;
        position_ = 0;
        eof_ = false;
        return true;
    }
    // Gives an 8 × 6 picture of grey Level(held_) in all three bytes, or fails when failTransfer
    // is set.
    bool AssignPictureTo(TBitmap& picture) override
    {
        if (failTransfer)
            return false;
        picture.SetSize(8, 6);
        const TColor grey = static_cast<TColor>(Level(held_));
        picture.Clear(grey | (grey << 8) | (grey << 16));
        return true;
    }
    static int Level(int k) { return 128 + k; }
    int held() const { return held_; }
    int decodes = 0;
    int rewinds = 0;
    bool failTransfer = false;

private:
    int frames_;
    int position_ = 0;
    int held_ = -1;
    bool eof_ = false;
};

TEST(FrameEffectsTest, AllTwelveZeroLeaveTheFrameUnchanged)
{
    TBitmap frame = Pattern(64, 48);
    const TBitmap before = frame;
    TTree task = EffectTask(64, 48);
    ApplyFrameEffects(frame, task, nullptr);
    EXPECT_TRUE(SameBytes(frame, before));
}

TEST(FrameEffectsTest, SaturationAmountsOfTheChain)
{
    const struct {
        int saturation, oldFilm, expectedAmount;
    } cases[] = {{40, 5, 108}, {-255, 0, 1}, {255, 0, 511}, {40, 30, 8}, {0, 32, 0}};
    for (const auto& c : cases) {
        TBitmap picture = Pattern(32, 24);
        TFastDIB chained;
        chained.LoadFromBitmap(picture);
        TFastDIB expected = chained;
        TEffectValues values;
        values.Saturation = c.saturation;
        values.OldFilm = c.oldFilm;
        // The chain gets no overlay, and its whole result must equal plain ScaleSaturation at the
        // expected amount.
        ApplyEffectChain(chained, values);
        ScaleSaturation(expected, c.expectedAmount);
        EXPECT_TRUE(std::equal(chained.Bits(), chained.Bits() + chained.SizeInBytes(), expected.Bits()))
            << c.saturation << " / " << c.oldFilm;
    }
}

TEST(FrameEffectsTest, TheRegionIsTheOnlyPartChanged)
{
    TBitmap frame = Pattern(320, 240);
    const TBitmap before = frame;
    TTree task;
    task.HasEffect = true;
    task.Brightness = 40;
    // The region is [100, 300) × [50, 200): 299 and 199 are inside, 300 and 200 outside.
    task.EffectLeft = 100, task.EffectTop = 50, task.EffectRight = 300, task.EffectBottom = 200;
    ApplyFrameEffects(frame, task, nullptr);
    // Samples on both sides of every edge, plus the frame's corners.
    for (int y : {0, 49, 50, 199, 200, 239})
        for (int x : {0, 99, 100, 299, 300, 319}) {
            const bool inside = x >= 100 && x < 300 && y >= 50 && y < 200;
            EXPECT_EQ(frame.Pixel(x, y) != before.Pixel(x, y), inside) << x << "," << y;
        }
}

TEST(FrameEffectsTest, ARegionPastTheFrameIsClippedAndTheWholeFrameFlagIsWritten)
{
    TBitmap frame = Pattern(64, 48);
    const TBitmap before = frame;
    TTree task;
    task.Brightness = 30;
    // HasEffect is left unset here, and the region runs past the frame at the top and right: it is
    // clipped to [40, 64) × [0, 20).
    task.EffectLeft = 40, task.EffectTop = -10, task.EffectRight = 100, task.EffectBottom = 20;
    ApplyFrameEffects(frame, task, nullptr);
    EXPECT_NE(frame.Pixel(63, 0), before.Pixel(63, 0));
    EXPECT_NE(frame.Pixel(40, 19), before.Pixel(40, 19));
    EXPECT_EQ(frame.Pixel(40, 20), before.Pixel(40, 20));
    EXPECT_EQ(frame.Pixel(39, 0), before.Pixel(39, 0));

    // With the whole-frame flag the task's region is rewritten to the frame's size, even though
    // the brightness is 0.
    task.EffectWholeFrame = true;
    task.Brightness = 0;
    ApplyFrameEffects(frame, task, nullptr);
    EXPECT_EQ(task.EffectLeft, 0);
    EXPECT_EQ(task.EffectTop, 0);
    EXPECT_EQ(task.EffectRight, 64);
    EXPECT_EQ(task.EffectBottom, 48);

    TTree empty;
    empty.Brightness = 30;
    // Left equal to right gives a region of no width, so the frame keeps its bytes.
    empty.EffectLeft = 10, empty.EffectRight = 10, empty.EffectBottom = 48;
    const TBitmap kept = frame;
    ApplyFrameEffects(frame, empty, nullptr);
    EXPECT_TRUE(SameBytes(frame, kept));
}

// A batch task's effects work on copies: the record's region and the
// program's scratch lines stay as they were, the copies advance.
TEST(FrameEffectsTest, ATasksEffectsAdvanceTheirOwnCopiesOnly)
{
    TTree task;
    task.HasEffect = task.EffectWholeFrame = true;
    task.OldFilm = 3;
    TOldFilmLineList lines;
    // Two Apply calls take the copy's X from 5.5 to 7.5 and its Life from 50 to 48, while lines
    // keeps its own values.
    lines.emplace_back(new TOLDLine(5, 50, 1.0, 0));
    lines.back()->X = 5.5;
    // The global OldFilmLines holds a different line, which the task's effects must leave alone.
    OldFilmLines = std::make_unique<TOldFilmLineList>();
    OldFilmLines->emplace_back(new TOLDLine(9, 40, -1.0, 0));

    TTaskFrameEffects effects(task, lines, nullptr);
    ASSERT_EQ(effects.Lines().size(), 1u);
    EXPECT_EQ(effects.Lines()[0]->X, 5.5);
    TBitmap frame = Pattern(64, 48);
    effects.Apply(frame);
    effects.Apply(frame);

    EXPECT_EQ(effects.Task().EffectRight, 64);
    EXPECT_EQ(effects.Task().EffectBottom, 48);
    EXPECT_EQ(task.EffectRight, 0);
    EXPECT_EQ(task.EffectBottom, 0);
    EXPECT_EQ(effects.Lines()[0]->X, 7.5);
    EXPECT_EQ(effects.Lines()[0]->Life, 48);
    EXPECT_EQ(lines[0]->X, 5.5);
    EXPECT_EQ(lines[0]->Life, 50);
    EXPECT_EQ(OldFilmLines->front()->X, 9);
    EXPECT_EQ(OldFilmLines->front()->Life, 40);
    // Cleared so later tests start without the global list.
    OldFilmLines.reset();
}

TEST(OldFilmTest, TheOverlayMultipliesEveryByte)
{
    TBitmap region = Pattern(40, 30);
    const TBitmap before = region;
    TOldFilmLineList none;
    FakeOverlay overlay(10);
    // No lines, so only the overlay changes bytes; its picture is one grey, so every byte is
    // multiplied by the same 129 and shifted by 8: 200 becomes 100.
    ApplyOldFilm(region, none, &overlay);
    // Two pictures per fetch, the second kept: level 129.
    EXPECT_EQ(overlay.held(), 1);
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 9) {
            const TColor a = before.Pixel(x, y), b = region.Pixel(x, y);
            for (int shift : {0, 8, 16})
                EXPECT_EQ((b >> shift) & 0xFF, (((a >> shift) & 0xFF) * 129) >> 8);
        }
}

TEST(OldFilmTest, TheOverlayRewindsAtItsEndAndGivesUpWhenEmpty)
{
    FakeOverlay overlay(5);
    TBitmap picture;
    ASSERT_TRUE(FetchOverlayPicture(overlay, picture));  // 0, 1
    ASSERT_TRUE(FetchOverlayPicture(overlay, picture));  // 2, 3
    EXPECT_EQ(overlay.held(), 3);
    // 4, then the end: rewound once, continues from the start.
    ASSERT_TRUE(FetchOverlayPicture(overlay, picture));
    EXPECT_EQ(overlay.rewinds, 1);
    // The pair after the rewind is pictures 0 and 1, so 1 is held.
    EXPECT_EQ(overlay.held(), 1);

    FakeOverlay nothing(0);
    // An empty overlay is rewound once and then given up on, returning false rather than looping.
    EXPECT_FALSE(FetchOverlayPicture(nothing, picture));
    EXPECT_EQ(nothing.rewinds, 1);

    FakeOverlay broken(5);
    broken.failTransfer = true;
    // A picture that cannot be transferred also makes the fetch fail.
    EXPECT_FALSE(FetchOverlayPicture(broken, picture));

    // No picture: the multiply is skipped, the frame keeps its bytes.
    TBitmap region = Pattern(16, 12);
    const TBitmap before = region;
    TOldFilmLineList none;
    ApplyOldFilm(region, none, &nothing);
    ApplyOldFilm(region, none, &broken);
    EXPECT_TRUE(SameBytes(region, before));
}

TEST(OldFilmTest, AnEndedLineIsReplacedAndTheNewOneWaitsForTheNextFrame)
{
    // Seeds the random values of the line that replaces the ended one.
    RandSeed(7);
    TOldFilmLineList lines;
    lines.emplace_back(new TOLDLine(3, 1, 0.0, 0));   // ends at this frame
    lines.emplace_back(new TOLDLine(20, 5, 1.0, 0));  // lives on
    TOLDLine* lasting = lines[1].get();
    TBitmap region(40, 30);
    region.Clear(0xFFFFFF);
    ApplyOldFilm(region, lines, nullptr);
    ASSERT_EQ(lines.size(), 2u);
    // The ended line is removed and its replacement appended, so the lasting line moves to the
    // front.
    EXPECT_EQ(lines[0].get(), lasting);
    EXPECT_EQ(lasting->Life, 4);
    EXPECT_DOUBLE_EQ(lasting->X, 21.0);
    // Drawn once at each column; erosion takes back about a quarter of the bytes.
    int black3 = 0, black20 = 0;
    for (int y = 0; y < 30; ++y) {
        black3 += region.Pixel(3, y) != 0xFFFFFF;
        black20 += region.Pixel(20, y) != 0xFFFFFF;
    }
    EXPECT_GT(black3, 0);
    EXPECT_GT(black20, 0);
    const TOLDLine& fresh = *lines[1];
    EXPECT_FALSE(fresh.Done);
    // The new line's life falls in [10, 100); its X is still a whole number because a new line
    // only moves from the next frame on.
    EXPECT_GE(fresh.Life, 10);
    EXPECT_LT(fresh.Life, 100);
    EXPECT_EQ(fresh.X, static_cast<int>(fresh.X));  // not yet drawn, so not yet moved
}

}  // namespace
}  // namespace tessaro
