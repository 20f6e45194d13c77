// Where a picture goes in an output frame when it keeps its shape: the black
// bars on either side, by the same arithmetic the task's letterbox uses (bars
// of an even size, a quarter of the room each side rounded down to it), so a
// picture whose size changes midway is fitted as the first one was.
#pragma once

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

struct TPictureFit {
    int Top = 0, Bottom = 0, Left = 0, Right = 0;
    bool operator==(const TPictureFit&) const = default;
};

// A Width x Height picture of PixelAspect shown whole in a FrameWidth x
// FrameHeight frame of FramePixelAspect (a pixel aspect of 0 reads as square).
TPictureFit FitPicture(int width, int height, AVRational pixelAspect, int frameWidth, int frameHeight,
                       AVRational framePixelAspect);

}  // namespace tessaro
