#include "media/player/FrameBitmap.h"

#include <cstring>

#include "engine/codec/PictureConverter.h"

namespace tessaro {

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
