// The arithmetic between a selection band in control pixels and a region of
// the picture in picture pixels, shared by the effect and crop dialogs, and
// the crop dialog's rules for its four typed edges.
#pragma once

#include <cstdint>

#include "platform/core/Bitmap.h"
#include "platform/core/PictureFit.h"

namespace tessaro {

// Left and top inclusive, right and bottom exclusive, in picture pixels.
struct TPictureRegion {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TPictureRegion&) const = default;
};

// Where the picture shows and how many picture pixels one control pixel holds.
struct TBandScale {
    TRect View;
    double RatioX = 0, RatioY = 0;
};
TBandScale ScaleOf(const TRect& view, int pictureWidth, int pictureHeight);

// A rectangle of control pixels as a band.
inline TFloatRect AsFloatRect(const TRect& r) { return {double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)}; }
// The band's edges rounded, halves to even.
TRect RoundBand(const TFloatRect& band);
// A rectangle clipped to the displayed picture.
TFloatRect ClipToView(const TRect& band, const TRect& view);
// The band's part of the picture: clipped to the view's right and bottom,
// moved to its origin, scaled to picture pixels.
TPictureRegion RegionOfBand(const TFloatRect& band, const TBandScale& scale);
// The band over a region of the picture, unrounded.
TFloatRect BandOfRegion(const TPictureRegion& region, const TBandScale& scale);
// The region covers the whole picture.
bool CoversPicture(const TPictureRegion& region, int pictureWidth, int pictureHeight);

// A move of the band by the user keeps its region's size in picture pixels:
// the region it held when taken shifts by the pointer's way (Dx, Dy control
// pixels) in whole picture pixels, and stops at the picture's edges; the
// band then lies over the moved region (BandOfRegion). That holds for a
// region of some size inside the picture (MovableRegion); a band off the
// picture moves as the pointer goes.
bool MovableRegion(const TPictureRegion& region, int pictureWidth, int pictureHeight);
TPictureRegion MovedRegion(const TPictureRegion& atGrab, double dx, double dy, const TBandScale& scale,
                           int pictureWidth, int pictureHeight);

// A task's fields for one dialog's band: the band in control pixels, and the
// scale and the region in picture pixels that OK stores.
struct TTaskBand {
    int32_t &ViewLeft, &ViewTop, &ViewRight, &ViewBottom;
    double &ScaleX, &ScaleY;
    int32_t &Left, &Top, &Right, &Bottom;
};
// Where a dialog's band starts: over the whole view for a task without a
// region, else where the task kept it.
TRect StartBand(const TTaskBand& task, const TRect& wholeView);
// The band rounded into the task.
void StoreBandView(const TTaskBand& task, const TFloatRect& band);
// The scale and a region into the task.
void StoreBandRegion(const TTaskBand& task, const TBandScale& scale, const TPictureRegion& region);

// A typed edge of the crop: the changed edge keeps at least 10 pixels from
// its opposite, moved 20 pixels from it otherwise, then held to 0..limit.
enum class TCropEdge { Left, Right, Top, Bottom };
int CropEdgeAfterGapRule(TCropEdge edge, int value, int opposite, int limit);

}  // namespace tessaro
