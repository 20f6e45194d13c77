#include "editing/pipeline/FrameEffects.h"

#include <algorithm>
#include <cstring>

#include "editing/effects/FastFX.h"
#include "editing/effects/FastSize.h"
#include "media/probe/AVProbe.h"
#include "platform/core/Random.h"

namespace tessaro {
namespace {

// A decoder may refuse a few packets in a row without being at the end.
constexpr int kMaxFailedDecodes = 4;

constexpr TColor kScratchColor = 0;  // black

}  // namespace

TEffectValues EffectValuesOf(const TTree& t)
{
    return {t.Brightness, t.Mosaic, t.Contrast, t.Saturation, t.Blur,  t.Sharpen,
            t.Emboss,     t.Noise,  t.OldFilm,  t.Red,        t.Green, t.Blue};
}

bool TProbeOverlaySource::DecodeNextFrame() { return probe_ && probe_->DecodeNextFrame(-1); }
bool TProbeOverlaySource::EndOfStream() const { return probe_ && probe_->EndOfStream(); }
bool TProbeOverlaySource::Rewind() { return probe_ && probe_->Seek(0, 0); }
bool TProbeOverlaySource::AssignPictureTo(TBitmap& picture) { return probe_ && probe_->AssignPictureTo(picture); }

bool FetchOverlayPicture(TOverlaySource& source, TBitmap& picture)
{
    source.DecodeNextFrame();
    bool rewound = false;
    for (int failures = 0;; ++failures) {
        if (source.DecodeNextFrame())
            return source.AssignPictureTo(picture) && picture.Width() > 0 && picture.Height() > 0;
        if (source.EndOfStream()) {
            if (rewound || !source.Rewind())
                return false;
            rewound = true;
        } else if (failures >= kMaxFailedDecodes) {
            return false;
        }
        source.DecodeNextFrame();
    }
}

void TFrameEffectsContext::ReleaseBuffers()
{
    region_.SetSize(0, 0);
    overlayPicture_.SetSize(0, 0);
    work_.Free();
    overlayView_.Free();
    regionView_.Free();
    stretch_ = TStretchWorkspace();
    byteSlot_ = {};
    columns_ = {};
    saved_ = {};
}

namespace {

// The erosion puts bytes of the region back as they were before the
// scratches. Only the columns the lines draw on differ, so only their bytes
// are kept (Saved, per column top to bottom; ByteSlot maps a byte of a row to
// its column's slot or -1); every other pick would put a byte back onto itself.
void KeepScratchColumns(const TBitmap& region, TOldFilmLineList& lines, std::vector<int32_t>& byteSlot,
                        std::vector<int>& columns, std::vector<uint8_t>& saved)
{
    const int w = region.Width();
    const int h = region.Height();
    const int stride = region.Stride();
    const uint8_t* bits = region.Bits();
    byteSlot.assign(static_cast<size_t>(stride), -1);
    columns.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        const int column = lines[i]->ScratchColumn(w);
        if (column < 0 || byteSlot[static_cast<size_t>(column) * 3] >= 0)
            continue;
        for (int k = 0; k < 3; ++k)
            byteSlot[static_cast<size_t>(column) * 3 + k] = static_cast<int32_t>(columns.size());
        columns.push_back(column);
    }
    saved.resize(columns.size() * static_cast<size_t>(h) * 3);
    for (size_t slot = 0; slot < columns.size(); ++slot)
        for (int row = 0; row < h; ++row)
            std::memcpy(&saved[(slot * h + row) * 3], bits + static_cast<size_t>(row) * stride + columns[slot] * 3,
                        3);
}

void DrawScratches(TBitmap& region, TOldFilmLineList& lines)
{
    // Only the lines there at the start are drawn; replacements wait for the next call.
    const size_t count = lines.size();
    for (size_t processed = 0, i = 0; processed < count; ++processed) {
        lines[i]->DrawScratch(region);
        if (!lines[i]->Done) {
            ++i;
            continue;
        }
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        lines.emplace_back(
            new TOLDLine(Random(region.Width()), 10 + Random(90), (Random(10) - 5) / 5.0, kScratchColor));
    }
}

void Erode(TBitmap& region, const std::vector<int32_t>& byteSlot, const std::vector<int>& columns,
           const std::vector<uint8_t>& saved)
{
    // W x H picks among the first W x H x 3 bytes of the stored buffer,
    // padding included; a pick on a scratched byte takes it back.
    const int h = region.Height();
    const int stride = region.Stride();
    uint8_t* bits = region.Bits();
    const size_t n = static_cast<size_t>(region.Width()) * static_cast<size_t>(h) * 3;
    const int range = static_cast<int>(n);
    TRandomGenerator& shared = ThreadRandom();
    // A copy of its own, so the byte stores cannot make the loop reload it.
    TRandomGenerator random = shared;
    size_t picks = (n - 1) / 3 + 1;
    if (columns.empty()) {
        for (; picks > 0; --picks)
            random.Below(range);
    } else {
        // p div stride and p mod stride by multiplication (exact for 32-bit values).
        const uint64_t inverse = UINT64_MAX / static_cast<uint32_t>(stride) + 1;
        const int32_t* slots = byteSlot.data();
        const uint8_t* before = saved.data();
        for (; picks > 0; --picks) {
            const auto p = static_cast<uint32_t>(random.Below(range));
            const unsigned __int128 fraction = inverse * p;
            const auto offset = static_cast<uint32_t>((fraction * static_cast<uint32_t>(stride)) >> 64);
            const int32_t slot = slots[offset];
            if (slot < 0)
                continue;
            const auto row = static_cast<size_t>((static_cast<unsigned __int128>(inverse) * p) >> 64);
            const auto column = static_cast<uint32_t>(columns[static_cast<size_t>(slot)]);
            bits[p] = before[(static_cast<size_t>(slot) * h + row) * 3 + (offset - column * 3)];
        }
    }
    shared = random;
}

}  // namespace

void ApplyOldFilm(TBitmap& region, TOldFilmLineList& lines, TFrameEffectsContext& context)
{
    if (region.Width() <= 0 || region.Height() <= 0)
        return;
    KeepScratchColumns(region, lines, context.byteSlot_, context.columns_, context.saved_);
    DrawScratches(region, lines);
    Erode(region, context.byteSlot_, context.columns_, context.saved_);

    TOverlaySource* overlay = context.overlay_;
    if (!overlay || !FetchOverlayPicture(*overlay, context.overlayPicture_))
        return;
    // The region times the overlay stretched to its size, written in place.
    context.overlayView_.Borrow(context.overlayPicture_);
    context.regionView_.Borrow(region);
    MultiplyStretched(context.regionView_, context.overlayView_, context.stretch_);
}

void ApplyOldFilm(TBitmap& region, TOldFilmLineList& lines, TOverlaySource* overlay)
{
    TFrameEffectsContext context(overlay);
    ApplyOldFilm(region, lines, context);
}

namespace {

// Steps that map each channel through a table of its own, gathered into one
// table per channel and applied in one pass when a step of another kind
// comes (or the chain ends): a pass through T1, then T2, is one pass
// through T2[T1[v]].
class TPendingTables {
public:
    void Then(const TChannelTable& red, const TChannelTable& green, const TChannelTable& blue)
    {
        if (!pending_) {
            red_ = red, green_ = green, blue_ = blue;
            pending_ = true;
            return;
        }
        for (size_t i = 0; i < 256; ++i) {
            red_[i] = red[red_[i]];
            green_[i] = green[green_[i]];
            blue_[i] = blue[blue_[i]];
        }
    }
    void Brighten(int red, int green, int blue)
    {
        TChannelTable r{}, g{}, b{};
        BrightnessTable(red, r);
        BrightnessTable(green, g);
        BrightnessTable(blue, b);
        Then(r, g, b);
    }
    void Contrast(int amount)
    {
        TChannelTable t{};
        ContrastTable(amount, t);
        Then(t, t, t);
    }
    void Apply(TFastDIB& image)
    {
        if (pending_)
            ApplyChannelTables(image, red_, green_, blue_);
        pending_ = false;
    }

private:
    bool pending_ = false;
    TChannelTable red_{}, green_{}, blue_{};
};

}  // namespace

void ApplyEffectChain(TFastDIB& image, const TEffectValues& v)
{
    TPendingTables tables;
    if (v.Brightness != 0)
        tables.Brighten(v.Brightness, v.Brightness, v.Brightness);
    // The mosaic copies whole pixels, so a table pass gives the same bytes
    // before it as after it: brightness and contrast stay gathered.
    if (v.Mosaic != 0)
        PixelateBlocks(image, v.Mosaic, v.Mosaic);
    if (v.Contrast != 0)
        tables.Contrast(v.Contrast);
    tables.Apply(image);
    if (v.Saturation != 0 && v.OldFilm == 0)
        ScaleSaturation(image, v.Saturation + 256);
    if (v.Blur != 0)
        DiagonalBlur(image, v.Blur);
    if (v.Sharpen != 0)
        SharpenDiagonal(image, v.Sharpen);
    if (v.Emboss != 0)
        EmbossDiagonal(image, v.Emboss);
    if (v.Noise != 0)
        AddPixelNoise(image, v.Noise % 256, false);
    if (v.OldFilm != 0)
        ScaleSaturation(image, std::max(0, 128 - 4 * v.OldFilm));
    if (v.Red != 0)
        tables.Brighten(v.Red, 0, 0);
    if (v.Green != 0)
        tables.Brighten(0, v.Green, 0);
    if (v.Blue != 0)
        tables.Brighten(0, 0, v.Blue);
    tables.Apply(image);
}

void ApplyFrameEffects(TBitmap& frame, TTree& task, TFrameEffectsContext& context)
{
    if (task.EffectWholeFrame) {
        task.EffectLeft = 0;
        task.EffectTop = 0;
        task.EffectRight = frame.Width();
        task.EffectBottom = frame.Height();
    }
    const int left = task.EffectLeft;
    const int top = task.EffectTop;
    const int width = task.EffectRight - left;
    const int height = task.EffectBottom - top;
    if (width <= 0 || height <= 0)
        return;
    TOldFilmLineList none;
    TOldFilmLineList& lines = context.lines_ ? *context.lines_ : OldFilmLines ? *OldFilmLines : none;
    const TEffectValues values = EffectValuesOf(task);
    if (left == 0 && top == 0 && width == frame.Width() && height == frame.Height()) {
        // The region is the whole frame: a copy of it would be drawn back
        // over every pixel, so the effects work on the frame itself.
        if (task.OldFilm != 0)
            ApplyOldFilm(frame, lines, context);
        context.work_.Borrow(frame);
        ApplyEffectChain(context.work_, values);
        return;
    }
    TBitmap& region = context.region_;
    region.SetSize(width, height);
    // Parts of the rectangle outside the frame read as black; the rest is
    // copied over.
    if (left < 0 || top < 0 || left + width > frame.Width() || top + height > frame.Height())
        region.Clear(0);
    region.Draw(-left, -top, frame);
    if (task.OldFilm != 0)
        ApplyOldFilm(region, lines, context);
    context.work_.Borrow(region);
    ApplyEffectChain(context.work_, values);
    frame.Draw(left, top, region);
}

void ApplyFrameEffects(TBitmap& frame, TTree& task, TOverlaySource* overlay)
{
    TFrameEffectsContext context(overlay);
    ApplyFrameEffects(frame, task, context);
}

TOldFilmLineList CopyOldFilmLines(const TOldFilmLineList& lines)
{
    TOldFilmLineList copy;
    copy.reserve(lines.size());
    for (const auto& line : lines) {
        copy.emplace_back(new TOLDLine(0, line->Life, line->DX, line->Color));
        copy.back()->X = line->X;
        copy.back()->Done = line->Done;
    }
    return copy;
}

}  // namespace tessaro
