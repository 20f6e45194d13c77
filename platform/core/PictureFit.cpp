/*
 * Scales a picture to the largest size that fits a control with its aspect kept, centres it there,
 * and answers the rectangle in control pixels.
 */
#include "platform/core/PictureFit.h"

#include <cmath>
#include <cstdint>

namespace tessaro {

TRect FitPictureRect(int controlWidth, int controlHeight, int pictureWidth, int pictureHeight)
{
    if (controlWidth <= 0 || controlHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    // Example: control 200x100, picture 400x100: 200*100 <= 100*400, so the width fills and h =
    // 100*200/400 = 50; centred, top is 25 and the result is {0, 25, 200, 75}.
    int w = controlWidth;
    int h = controlHeight;
    // Compared in integers so that an exact fit never depends on a rounding.
    if (int64_t(controlWidth) * pictureHeight <= int64_t(controlHeight) * pictureWidth)
        h = static_cast<int>(std::nearbyint(double(pictureHeight) * controlWidth / pictureWidth));
    else
        w = static_cast<int>(std::nearbyint(double(pictureWidth) * controlHeight / pictureHeight));
    const int left = (controlWidth - w) / 2;
    const int top = (controlHeight - h) / 2;
    return {left, top, left + w, top + h};
}

}  // namespace tessaro
