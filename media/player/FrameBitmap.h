// A picture as a 24-bit bitmap and back, for CurrentFrame and the frame hook.
// One thread uses an instance at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/codec/FFmpegPtr.h"
#include "platform/core/Bitmap.h"

namespace tessaro {

// Source turned Degrees clockwise (90, 180 or 270; any other value copies it).
TBitmap TurnedClockwise(const TBitmap& source, int degrees);

class TFrameBitmap {
public:
    TFrameBitmap() = default;
    ~TFrameBitmap() { Reset(); }
    TFrameBitmap(const TFrameBitmap&) = delete;
    TFrameBitmap& operator=(const TFrameBitmap&) = delete;

    // Frees the scalers and empties the bitmap.
    void Reset();
    // Converts the Width x Height picture into Bitmap, which takes that size.
    // False when no scaler can be made (the bitmap is then 0 x 0).
    bool FromPicture(const uint8_t* const data[4], const int linesize[4], int pixFmt, int width, int height);
    // Converts Bitmap back into the picture (same size).
    bool ToPicture(uint8_t* const data[4], const int linesize[4], int pixFmt);

    TBitmap Bitmap;

private:
    SwsContextPtr toRGB_;
    SwsContextPtr fromRGB_;
    std::vector<uint8_t> buffer_;
};

}  // namespace tessaro
