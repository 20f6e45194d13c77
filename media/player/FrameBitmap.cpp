/*
 * Turns bitmaps by quarter turns, and converts a decoded picture into the 24-bit Bitmap and back,
 * keeping one scaler for each direction between calls. FromPicture hands toRGB_, buffer_ and
 * Bitmap to ScaleToBitmap. ToPicture copies Bitmap's rows into buffer_, packed at three bytes per
 * pixel, and scales them into the caller's planes with fromRGB_. Reset drops both scalers and the
 * bitmap.
 */
#include "media/player/FrameBitmap.h"

#include <cstring>

#include "engine/codec/PictureConverter.h"

namespace tessaro {

TBitmap TurnedClockwise(const TBitmap& source, int degrees)
{
    if (degrees != 90 && degrees != 180 && degrees != 270)
        return source;
    const int width = source.Width(), height = source.Height();
    const bool sideways = degrees != 180;
    // A quarter turn swaps the sides, so a 4 x 2 source gives a 2 x 4 result.
    TBitmap turned(sideways ? height : width, sideways ? width : height);
    constexpr int bpp = TBitmap::BytesPerPixel;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = source.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Where the source pixel (x, y) lands.
            int tx = x, ty = y;
            if (degrees == 90) {
                // For a 4 x 2 source, pixel (3, 0) lands at (1, 3), so the top row becomes the
                // right column.
                tx = height - 1 - y;
                ty = x;
            } else if (degrees == 180) {
                tx = width - 1 - x;
                ty = height - 1 - y;
            } else {
                tx = y;
                ty = width - 1 - x;
            }
            std::memcpy(turned.ScanLine(ty) + tx * bpp, from + x * bpp, bpp);
        }
    }
    return turned;
}

void TFrameBitmap::Reset()
{
    toRGB_.reset();
    fromRGB_.reset();
    buffer_.clear();
    Bitmap.SetSize(0, 0);
}

bool TFrameBitmap::FromPicture(const uint8_t* const data[4], const int linesize[4], int pixFmt, int width, int height)
{
    if (!ScaleToBitmap(toRGB_, SWS_BICUBIC, data, linesize, pixFmt, width, height, buffer_, Bitmap)) {
        // Bitmap is left 0 x 0, and ToPicture then refuses it.
        Bitmap.SetSize(0, 0);
        return false;
    }
    return true;
}

bool TFrameBitmap::ToPicture(uint8_t* const data[4], const int linesize[4], int pixFmt)
{
    const int width = Bitmap.Width(), height = Bitmap.Height();
    if (width <= 0 || height <= 0)
        return false;
    if (!CacheScaler(fromRGB_, width, height, AV_PIX_FMT_BGR24, width, height, static_cast<AVPixelFormat>(pixFmt),
                     SWS_BICUBIC))
        return false;
    // Copying row by row packs the rows exactly width * 3 bytes apart, which is the stride handed
    // to the scaler.
    const int stride = width * 3;
    buffer_.resize(static_cast<size_t>(stride) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(buffer_.data() + static_cast<size_t>(y) * stride, Bitmap.ScanLine(y), stride);
    const uint8_t* in[4] = {buffer_.data(), nullptr, nullptr, nullptr};
    int inStride[4] = {stride, 0, 0, 0};
    ff::sws_scale(fromRGB_.get(), in, inStride, 0, height, data, linesize);
    return true;
}

}  // namespace tessaro
