// The whole frame pipeline over several frames, Old Film included, from a
// fixed seed: every output byte is folded into one checksum per case and
// compared with the value this pipeline gave when the table was recorded.
// Any change to an effect's result, to the order in which the random numbers
// are drawn, or to what one frame leaves behind for the next shows here.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editing/pipeline/FrameEffects.h"
#include "platform/core/Random.h"

namespace tessaro {
namespace {

// FNV-1a, 64 bits.
class Checksum {
public:
    void Add(const uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            hash_ ^= p[i];
            hash_ *= 0x100000001B3ULL;
        }
    }
    template <typename T>
    void AddValue(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        Add(bytes, sizeof(T));
    }
    // The picture's pixels row by row, without the row padding.
    void AddPicture(const TBitmap& b)
    {
        AddValue(b.Width());
        AddValue(b.Height());
        for (int y = 0; y < b.Height(); ++y)
            Add(b.ScanLine(y), static_cast<size_t>(b.Width()) * 3);
    }
    void AddLines(const TOldFilmLineList& lines)
    {
        AddValue(lines.size());
        for (const auto& line : lines) {
            AddValue(line->X);
            AddValue(line->DX);
            AddValue(line->Life);
            AddValue(line->Done);
        }
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ULL;
};

// A textured frame that differs from one frame number to the next.
TBitmap Frame(int w, int h, int number)
{
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int r = (x * 7 + number * 13) & 0xFF;
            const int g = (y * 5 + x * x / 17 + number * 3) & 0xFF;
            const int bl = ((x ^ y) * 3 + number * 29) & 0xFF;
            b.SetPixel(x, y, static_cast<TColor>(r | (g << 8) | (bl << 16)));
        }
    return b;
}

// An overlay video of Count textured pictures of an odd size, played in a
// loop: each fetch keeps the second of two pictures, so the loop's parity
// shifts at every round.
class TexturedOverlay : public TOverlaySource {
public:
    explicit TexturedOverlay(int count) : count_(count) {}
    bool DecodeNextFrame() override
    {
        if (position_ >= count_) {
            eof_ = true;
            return false;
        }
        held_ = position_++;
        return true;
    }
    bool EndOfStream() const override { return eof_; }
    bool Rewind() override
    {
        position_ = 0;
        eof_ = false;
        return true;
    }
    bool AssignPictureTo(TBitmap& picture) override
    {
        if (held_ < 0)
            return false;
        picture.SetSize(37, 23);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                const int v = 150 + ((x * 11 + y * 7 + held_ * 31) % 106);
                const int speck = (x + held_) % 9 == 0 && y % 5 == 2 ? 90 : 0;
                const int level = v - speck;
                picture.SetPixel(x, y, static_cast<TColor>(level | ((level - 3) << 8) | ((level - 9) << 16)));
            }
        return true;
    }

private:
    int count_;
    int position_ = 0;
    int held_ = -1;
    bool eof_ = false;
};

// Lines that meet the edges and one another: two on one column, one at each
// edge, one rounding off the right edge (halves go to even), one that ends at
// once, one drifting out of the picture.
void AddEdgeLines(TOldFilmLineList& lines, int width)
{
    lines.emplace_back(new TOLDLine(width / 3, 3, 0.4, 0));
    lines.emplace_back(new TOLDLine(width / 3, 12, -0.6, 0));
    lines.emplace_back(new TOLDLine(0, 5, -0.2, 0));
    lines.emplace_back(new TOLDLine(width - 1, 1, 0.5, 0));
    lines.emplace_back(new TOLDLine(width - 2, 40, 0.8, 0x404040));
    lines.emplace_back(new TOLDLine(width / 2, 2, -1.0, 0));
    lines.back()->X = width - 0.5;  // rounds to width: outside
}

struct PipelineCase {
    const char* name;
    std::vector<std::pair<int, int>> sizes;  // frame sizes, one per frame
    int left, top, right, bottom;            // the region (ignored with wholeFrame)
    bool wholeFrame;
    TEffectValues values;
    int overlayPictures;  // 0: no overlay source
    int lineWidth;        // lines placed for this width; 0: no lines
    uint64_t expected;
};

TEffectValues AllTwelve(int oldFilm)
{
    TEffectValues v;
    v.Brightness = 20, v.Mosaic = 3, v.Contrast = 30, v.Saturation = 40, v.Blur = 2, v.Sharpen = 2;
    v.Emboss = 1, v.Noise = 40, v.OldFilm = oldFilm, v.Red = 10, v.Green = -10, v.Blue = 5;
    return v;
}

TEffectValues OnlyOldFilm(int amount)
{
    TEffectValues v;
    v.OldFilm = amount;
    return v;
}

TTree TaskOf(const PipelineCase& c)
{
    TTree t;
    t.HasEffect = true;
    t.EffectWholeFrame = c.wholeFrame;
    t.EffectLeft = c.left, t.EffectTop = c.top, t.EffectRight = c.right, t.EffectBottom = c.bottom;
    const TEffectValues& v = c.values;
    t.Brightness = v.Brightness, t.Mosaic = v.Mosaic, t.Contrast = v.Contrast, t.Saturation = v.Saturation;
    t.Blur = v.Blur, t.Sharpen = v.Sharpen, t.Emboss = v.Emboss, t.Noise = v.Noise, t.OldFilm = v.OldFilm;
    t.Red = v.Red, t.Green = v.Green, t.Blue = v.Blue;
    return t;
}

using TRunFrame = std::function<void(TBitmap& frame, TTree& task, TOverlaySource* overlay)>;

// Runs the case frame by frame through Run and folds every output frame, the
// task's region and the scratch lines into one checksum.
uint64_t RunCase(const PipelineCase& c, const TRunFrame& run)
{
    RandSeed(20240601);
    OldFilmLines = std::make_unique<TOldFilmLineList>();
    if (c.lineWidth > 0)
        AddEdgeLines(*OldFilmLines, c.lineWidth);
    TexturedOverlay overlay(c.overlayPictures);
    TTree task = TaskOf(c);
    Checksum sum;
    for (size_t n = 0; n < c.sizes.size(); ++n) {
        TBitmap frame = Frame(c.sizes[n].first, c.sizes[n].second, static_cast<int>(n));
        run(frame, task, c.overlayPictures > 0 ? &overlay : nullptr);
        sum.AddPicture(frame);
        sum.AddValue(task.EffectLeft);
        sum.AddValue(task.EffectTop);
        sum.AddValue(task.EffectRight);
        sum.AddValue(task.EffectBottom);
        sum.AddLines(*OldFilmLines);
        // The generator's position after the frame.
        sum.AddValue(Random(1 << 30));
    }
    OldFilmLines.reset();
    return sum.Value();
}

const std::vector<PipelineCase>& Cases()
{
    static const std::vector<PipelineCase> cases = {
        {"AllTwelveWholeFrame", {{333, 187}, {333, 187}, {333, 187}, {333, 187}, {333, 187}, {333, 187}},
         0, 0, 0, 0, true, AllTwelve(20), 7, 333, 0xF14418A09B442E16ULL},
        {"ElevenInARegion", {{320, 240}, {320, 240}, {320, 240}}, 100, 50, 301, 203, false, AllTwelve(0), 7, 0,
         0x4EDE8D8D3EDCA49CULL},
        {"OldFilmRegionPastTheFrame", {{64, 48}, {64, 48}, {64, 48}, {64, 48}, {64, 48}}, -7, -5, 40, 60,
         false, [] {
             TEffectValues v = OnlyOldFilm(7);
             v.Noise = 90, v.Mosaic = 2;
             return v;
         }(), 5, 47, 0x439BAFD48DA1AF8EULL},
        {"WholeFrameChangingSize", {{97, 61}, {120, 80}, {97, 61}, {97, 61}, {120, 80}}, 5, 5, 20, 20, true,
         [] {
             TEffectValues v = OnlyOldFilm(12);
             v.Blur = 3, v.Emboss = 2, v.Contrast = -40;
             return v;
         }(), 4, 97, 0x0EBD64A65C267271ULL},
        {"OldFilmWithoutOverlay", {{161, 91}, {161, 91}, {161, 91}}, 0, 0, 0, 0, true, OnlyOldFilm(30), 0,
         161, 0x12B3E45E0AD16CADULL},
        {"OldFilmOddRegionInside", {{200, 150}, {200, 150}, {200, 150}, {200, 150}}, 33, 21, 158, 120, false,
         OnlyOldFilm(3), 3, 125, 0xA3A23AD8D4A65ECDULL},
    };
    return cases;
}

void CheckCases(const char* route, const TRunFrame& run)
{
    for (const PipelineCase& c : Cases()) {
        const uint64_t actual = RunCase(c, run);
        std::printf("%s %s: 0x%016" PRIX64 "\n", route, c.name, actual);
        EXPECT_EQ(actual, c.expected) << route << " " << c.name;
    }
}

TEST(PipelineChecksumTest, FramesMatchTheRecordedChecksums)
{
    CheckCases("ApplyFrameEffects", [](TBitmap& frame, TTree& task, TOverlaySource* overlay) {
        ApplyFrameEffects(frame, task, overlay);
    });
}

// One context kept from frame to frame and from case to case: its buffers
// carry over sizes, regions and overlays, and nothing of one frame may reach
// the next.
TEST(PipelineChecksumTest, AKeptContextGivesTheSameFrames)
{
    TFrameEffectsContext context;
    CheckCases("kept context", [&](TBitmap& frame, TTree& task, TOverlaySource* overlay) {
        context.SetOverlay(overlay);
        ApplyFrameEffects(frame, task, context);
    });
    context.ReleaseBuffers();
    CheckCases("released context", [&](TBitmap& frame, TTree& task, TOverlaySource* overlay) {
        context.SetOverlay(overlay);
        ApplyFrameEffects(frame, task, context);
    });
}

// Old Film on its own, as the effect dialog's preview runs it, then the chain
// on a copy of the region.
TEST(PipelineChecksumTest, OldFilmAndTheChainMatchTheRecordedChecksum)
{
    const PipelineCase c{"OldFilmThenChain", {{201, 151}, {201, 151}, {201, 151}, {201, 151}, {201, 151}},
                         0, 0, 0, 0, true, AllTwelve(9), 6, 201, 0x3B96D960A792AC46ULL};
    const uint64_t actual = RunCase(c, [&](TBitmap& frame, TTree& task, TOverlaySource* overlay) {
        ApplyOldFilm(frame, *OldFilmLines, overlay);
        TFastDIB dib;
        dib.LoadFromBitmap(frame);
        ApplyEffectChain(dib, EffectValuesOf(task));
        dib.Draw(frame, 0, 0);
    });
    std::printf("OldFilmThenChain: 0x%016" PRIX64 "\n", actual);
    EXPECT_EQ(actual, c.expected);

    TFrameEffectsContext context;
    TFastDIB dib;
    const uint64_t kept = RunCase(c, [&](TBitmap& frame, TTree& task, TOverlaySource* overlay) {
        context.SetOverlay(overlay);
        ApplyOldFilm(frame, *OldFilmLines, context);
        dib.LoadFromBitmap(frame);
        ApplyEffectChain(dib, EffectValuesOf(task));
        dib.Draw(frame, 0, 0);
    });
    EXPECT_EQ(kept, c.expected);
}

}  // namespace
}  // namespace tessaro
