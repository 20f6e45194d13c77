/*
 * Converts between a band in control pixels and a region in picture pixels. ScaleOf takes the
 * ratios from the view, RegionOfBand and BandOfRegion map each way, and MovedRegion shifts a
 * grabbed region without leaving the picture. The Store functions write results into a task
 * through TTaskBand's references. Rounding sends halves to even.
 */
#include "rules/region/BandRegion.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// In the default rounding mode std::nearbyint gives 2 for 2.5 and 4 for 3.5.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

TBandScale ScaleOf(const TRect& view, int pictureWidth, int pictureHeight)
{
    TBandScale s;
    s.View = view;
    // A view of zero width or height gives ratio 0, which BandOfRegion answers with an empty band
    // at the view's origin.
    s.RatioX = view.Width() > 0 ? double(pictureWidth) / view.Width() : 0;
    s.RatioY = view.Height() > 0 ? double(pictureHeight) / view.Height() : 0;
    return s;
}

TRect RoundBand(const TFloatRect& band)
{
    return {RoundHalfEven(band.Left), RoundHalfEven(band.Top), RoundHalfEven(band.Right), RoundHalfEven(band.Bottom)};
}

TFloatRect ClipToView(const TRect& band, const TRect& view)
{
    return {double(std::max(band.Left, view.Left)), double(std::max(band.Top, view.Top)),
            double(std::min(band.Right, view.Right)), double(std::min(band.Bottom, view.Bottom))};
}

TPictureRegion RegionOfBand(const TFloatRect& band, const TBandScale& s)
{
    const TRect b = RoundBand(band);
    // Right and bottom are clipped to the view, left and top only to the view's origin. View
    // {100,50,500,350} over 800x600 gives ratios 2; band {150,60,600,200} then gives region
    // {100,20,800,300}.
    const int right = std::min(b.Right, s.View.Right) - s.View.Left;
    const int bottom = std::min(b.Bottom, s.View.Bottom) - s.View.Top;
    const int left = std::max(b.Left - s.View.Left, 0);
    const int top = std::max(b.Top - s.View.Top, 0);
    return {RoundHalfEven(left * s.RatioX), RoundHalfEven(top * s.RatioY), RoundHalfEven(right * s.RatioX),
            RoundHalfEven(bottom * s.RatioY)};
}

TFloatRect BandOfRegion(const TPictureRegion& r, const TBandScale& s)
{
    // Keeps the divisions below from dividing by zero.
    if (s.RatioX <= 0 || s.RatioY <= 0)
        return {double(s.View.Left), double(s.View.Top), double(s.View.Left), double(s.View.Top)};
    return {r.Left / s.RatioX + s.View.Left, r.Top / s.RatioY + s.View.Top, r.Right / s.RatioX + s.View.Left,
            r.Bottom / s.RatioY + s.View.Top};
}

bool CoversPicture(const TPictureRegion& r, int pictureWidth, int pictureHeight)
{
    return r.Left <= 0 && r.Top <= 0 && r.Right >= pictureWidth && r.Bottom >= pictureHeight;
}

bool MovableRegion(const TPictureRegion& r, int pictureWidth, int pictureHeight)
{
    return r.Width() > 0 && r.Height() > 0 && r.Left >= 0 && r.Top >= 0 && r.Right <= pictureWidth &&
           r.Bottom <= pictureHeight;
}

TPictureRegion MovedRegion(const TPictureRegion& r, double dx, double dy, const TBandScale& s, int pictureWidth,
                           int pictureHeight)
{
    // The pointer's way in picture pixels, held so that no edge leaves the picture.
    const auto shift = [](double way, double ratio, int low, int high, int size) {
        const double pixels = way * ratio;
        // Region Left 10, Right 110 in a 200-wide picture allows shifts -10..90. Least exceeds
        // most only for a region wider than the picture, which then does not move.
        const int least = -low, most = size - high;
        if (!std::isfinite(pixels) || least > most)
            return 0;
        // The inner clamp brings the double into int range before rounding, and the outer clamp
        // keeps the rounded shift within bounds.
        return std::clamp(RoundHalfEven(std::clamp(pixels, double(least), double(most))), least, most);
    };
    const int sx = shift(dx, s.RatioX, r.Left, r.Right, pictureWidth);
    const int sy = shift(dy, s.RatioY, r.Top, r.Bottom, pictureHeight);
    return {r.Left + sx, r.Top + sy, r.Right + sx, r.Bottom + sy};
}

TRect StartBand(const TTaskBand& t, const TRect& wholeView)
{
    // A task whose stored region has zero width or height starts over the whole view.
    if (t.Left == t.Right || t.Top == t.Bottom)
        return wholeView;
    return {t.ViewLeft, t.ViewTop, t.ViewRight, t.ViewBottom};
}

void StoreBandView(const TTaskBand& t, const TFloatRect& band)
{
    const TRect r = RoundBand(band);
    t.ViewLeft = r.Left;
    t.ViewTop = r.Top;
    t.ViewRight = r.Right;
    t.ViewBottom = r.Bottom;
}

void StoreBandRegion(const TTaskBand& t, const TBandScale& scale, const TPictureRegion& region)
{
    t.ScaleX = scale.RatioX;
    t.ScaleY = scale.RatioY;
    t.Left = region.Left;
    t.Top = region.Top;
    t.Right = region.Right;
    t.Bottom = region.Bottom;
}

int CropEdgeAfterGapRule(TCropEdge edge, int value, int opposite, int limit)
{
    switch (edge) {
    case TCropEdge::Left:
    case TCropEdge::Top:
        if (value >= opposite - 10)
            value = opposite - 20;
        break;
    case TCropEdge::Right:
    case TCropEdge::Bottom:
        if (value <= opposite + 10)
            value = opposite + 20;
        break;
    }
    return std::clamp(value, 0, std::max(limit, 0));
}

}  // namespace tessaro
