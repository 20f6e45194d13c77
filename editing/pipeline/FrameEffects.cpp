#include "editing/pipeline/FrameEffects.h"

#include <algorithm>
#include <cstring>

#include "editing/effects/FastBlend.h"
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

void ApplyOldFilm(TBitmap& region, TOldFilmLineList& lines, TOverlaySource* overlay)
{
    const int w = region.Width();
    const int h = region.Height();
    if (w <= 0 || h <= 0)
        return;
    const TBitmap copy = region;

    // Only the lines there at the start are drawn; replacements wait for the next call.
    const size_t count = lines.size();
    for (size_t processed = 0, i = 0; processed < count; ++processed) {
        lines[i]->DrawScratch(region);
        if (!lines[i]->Done) {
            ++i;
            continue;
        }
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        lines.emplace_back(new TOLDLine(Random(w), 10 + Random(90), (Random(10) - 5) / 5.0, kScratchColor));
    }

    // Erosion: bytes of the stored buffer taken back from the copy.
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
    uint8_t* bits = region.Bits();
    const uint8_t* original = copy.Bits();
    TRandomGenerator& random = ThreadRandom();
    for (size_t k = (n - 1) / 3 + 1; k > 0; --k) {
        const size_t p = static_cast<size_t>(random.Below(static_cast<int>(n)));
        bits[p] = original[p];
    }

    TBitmap picture;
    if (!overlay || !FetchOverlayPicture(*overlay, picture))
        return;
    TFastDIB source;
    source.LoadFromBitmap(picture);
    TFastDIB overlayDib(w, h);
    BilinearStretch(source, overlayDib);
    TFastDIB regionDib;
    regionDib.LoadFromBitmap(region);
    TFastDIB blendDib(w, h);
    MultiplyImages(blendDib, regionDib, overlayDib);
    blendDib.Draw(region, 0, 0);
}

void ApplyEffectChain(TFastDIB& image, const TEffectValues& v)
{
    if (v.Brightness != 0)
        BrightenChannels(image, v.Brightness, v.Brightness, v.Brightness);
    if (v.Mosaic != 0)
        PixelateBlocks(image, v.Mosaic, v.Mosaic);
    if (v.Contrast != 0)
        StretchChannelContrast(image, v.Contrast, v.Contrast, v.Contrast);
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
        BrightenChannels(image, v.Red, 0, 0);
    if (v.Green != 0)
        BrightenChannels(image, 0, v.Green, 0);
    if (v.Blue != 0)
        BrightenChannels(image, 0, 0, v.Blue);
}

void ApplyFrameEffects(TBitmap& frame, TTree& task, TOverlaySource* overlay)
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
    // Parts of the rectangle outside the frame read as black.
    TBitmap region(width, height);
    region.Draw(-left, -top, frame);
    if (task.OldFilm != 0) {
        TOldFilmLineList none;
        ApplyOldFilm(region, OldFilmLines ? *OldFilmLines : none, overlay);
    }
    TFastDIB image;
    image.LoadFromBitmap(region);
    ApplyEffectChain(image, EffectValuesOf(task));
    image.Draw(frame, left, top);
}

}  // namespace tessaro
