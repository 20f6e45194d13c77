// How a stream's pictures are turned for display: phones store a portrait
// clip as a landscape picture plus a display matrix that turns it.
#pragma once

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

// Degrees clockwise that turn a stored picture upright: 0, 90, 180 or 270
// (the matrix's angle rounded to a quarter turn; no matrix reads 0).
int DisplayRotationClockwise(const AVStream* stream);

// A stream that holds a cover picture (the disposition attached_pic), not a video.
inline bool IsAttachedPicture(const AVStream* stream)
{
    return stream != nullptr && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

}  // namespace tessaro
