/*
 * Works out the bars that fit a picture of given size and pixel aspect into a frame without
 * changing its shape. The bars are equal on opposite sides and even in size; any non-positive
 * size, or a fit that would need negative bars, gives a fit with no bars.
 */
#include "engine/transcode/pipeline/PictureFit.h"

#include <cmath>

namespace tessaro {
namespace {

// A zero or negative term counts as square pixels.
double AspectOf(AVRational aspect) { return aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1.0; }

// nearbyint rounds in the current rounding mode, which is round-half-to-even by default.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

TPictureFit FitPicture(int width, int height, AVRational pixelAspect, int frameWidth, int frameHeight,
                       AVRational framePixelAspect)
{
    TPictureFit fit;
    if (width <= 0 || height <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return fit;
    // The picture's width over its height counted in the frame's pixels.
    const double r = width * AspectOf(pixelAspect) / height / AspectOf(framePixelAspect);
    if (!std::isfinite(r) || r <= 0)
        return fit;
    // Each bar is rounded down to an even size: a 640x480 square-pixel picture in a 1920x1080
    // frame gives r 1.333 and a height of 1440, which is over 1080, so the width is 1440 and each
    // side bar is 2 × (480 / 4) = 240.
    auto barsLeftRight = [&](int w) { fit.Left = fit.Right = 2 * ((frameWidth - w) / 4); };
    auto barsTopBottom = [&](int h) { fit.Top = fit.Bottom = 2 * ((frameHeight - h) / 4); };
    if (r > 1) {
        const int h = RoundHalfEven(frameWidth / r);
        if (h > frameHeight)
            barsLeftRight(RoundHalfEven(frameHeight * r));
        else
            barsTopBottom(h);
    } else {
        const int w = RoundHalfEven(frameHeight * r);
        if (w > frameWidth)
            barsTopBottom(RoundHalfEven(frameWidth / r));
        else
            barsLeftRight(w);
    }
    // Negative bars mean the picture cannot fit, and the fit falls back to no bars.
    if (fit.Left < 0 || fit.Top < 0)
        fit = TPictureFit{};
    return fit;
}

}  // namespace tessaro
