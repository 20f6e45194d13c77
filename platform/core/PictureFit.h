// Where a picture shows inside a control that centres it and scales it to
// fit, keeping its aspect; and the fractional rectangles a selection band
// uses in control pixels.
#pragma once

#include "platform/core/Bitmap.h"

namespace tessaro {

struct TFloatRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    double Width() const { return Right - Left; }
    double Height() const { return Bottom - Top; }
};

// The displayed rectangle in control pixels; empty when either size is not positive.
TRect FitPictureRect(int controlWidth, int controlHeight, int pictureWidth, int pictureHeight);

}  // namespace tessaro
