/*
 * Brings decoded pictures into a TBitmap. PictureToBitmap copies a picture into the converter's
 * own bitmap, and goes through libswscale and the converter's Buffer only when a direct copy is
 * not possible: a different pixel format, an odd size or a line length unlike the bitmap's.
 * ScaleToBitmap always scales, into a bitmap the caller owns, through padded scratch lines. The
 * converter's cached scaler, buffer and Current picture persist between calls, and
 * ResetPictureConverter releases them and restores the defaults.
 */
#include "engine/codec/PictureConverter.h"

#include <algorithm>
#include <cstring>

namespace tessaro {
namespace {

// Lines of the conversion buffer start 4-byte aligned, as the bitmap's rows.
constexpr int BitmapRowAlign = 4;

}  // namespace

// Only the four pointers and line sizes are copied, not the pixels, so the result is usable only
// while the frame keeps its buffers.
TPicture PictureOf(const AVFrame* frame)
{
    TPicture picture;
    for (int i = 0; i < 4; ++i) {
        picture.data[i] = frame->data[i];
        picture.linesize[i] = frame->linesize[i];
    }
    return picture;
}

void ResetPictureConverter(TPictureConverter& converter)
{
    converter.Bitmap.reset();
    converter.Buffer.reset();
    converter.ToRGB.reset();
    // With the record of what ToRGB was made for cleared, the next conversion cannot match it and
    // builds a new scaler.
    converter.ToRGBMadeFor = {};
    converter.FromRGB.reset();
    converter.PixelFormat = AV_PIX_FMT_BGR24;
    converter.BitmapPixelFormat = TPixelFormat::pf24bit;
    converter.BufferSize = 0;
    converter.Picture = TPicture{};
    converter.Current = TPicture{};
    converter.HasCurrent = false;
}

bool ScaleToBitmap(SwsContextPtr& context, int flags, const uint8_t* const data[4], const int linesize[4], int pixFmt,
                   int width, int height, std::vector<uint8_t>& lines, TBitmap& bitmap)
{
    // The bitmap is resized before the empty check, so a zero size still leaves the bitmap at that
    // size and counts as success.
    if (bitmap.Width() != width || bitmap.Height() != height)
        bitmap.SetSize(width, height);
    if (width <= 0 || height <= 0)
        return true;
    if (!CacheScaler(context, width, height, static_cast<AVPixelFormat>(pixFmt), width, height, AV_PIX_FMT_BGR24, flags))
        return false;
    // Scratch rows are laid out at the padded width: width 100 gives lines of 112 pixels, and only
    // the first 100 pixels of each row are copied out below.
    const int stride = PaddedBgrWidth(width) * TBitmap::BytesPerPixel;
    lines.resize(static_cast<size_t>(stride) * height);
    uint8_t* out[4] = {lines.data(), nullptr, nullptr, nullptr};
    int outStride[4] = {stride, 0, 0, 0};
    ff::sws_scale(context.get(), data, linesize, 0, height, out, outStride);
    const size_t rowBytes = static_cast<size_t>(width) * TBitmap::BytesPerPixel;
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap.ScanLine(y), lines.data() + static_cast<size_t>(y) * stride, rowBytes);
    return true;
}

bool PictureToBitmap(TPictureConverter& converter, const TPicture& picture, int pixFmt, int height, int width)
{
    if (width <= 0 || height <= 0)
        return false;
    if (!converter.Bitmap)
        converter.Bitmap = std::make_unique<TBitmap>();
    TBitmap& bitmap = *converter.Bitmap;
    bitmap.SetSize(width, height);

    // A direct copy needs the bitmap's own format, an even width and height, and rows exactly as
    // long as the bitmap's; a width of 101 alone forces conversion.
    const bool convert = pixFmt != converter.PixelFormat || (width & 1) != 0 || (height & 1) != 0 ||
                         picture.linesize[0] != bitmap.Stride();
    if (convert) {
        // The scaler aborts the process on a pixel format it has no description of.
        if (ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixFmt)) == nullptr)
            return false;
        const int paddedWidth = PaddedBgrWidth(width);
        const int size = ff::av_image_get_buffer_size(converter.PixelFormat, paddedWidth, height, BitmapRowAlign);
        if (size < 0)
            return false;
        // The buffer only grows.
        if (!converter.Buffer || converter.BufferSize < size) {
            converter.Buffer.reset(static_cast<uint8_t*>(ff::av_malloc(static_cast<size_t>(size))));
            // A failed allocation leaves BufferSize at 0, so the next call tries to allocate
            // again.
            converter.BufferSize = converter.Buffer ? size : 0;
            if (!converter.Buffer)
                return false;
        }
        // Cleared first, so the planes the format does not use stay null.
        converter.Picture = TPicture{};
        ff::av_image_fill_arrays(converter.Picture.data, converter.Picture.linesize, converter.Buffer.get(),
                                 converter.PixelFormat, paddedWidth, height, BitmapRowAlign);
        auto& madeFor = converter.ToRGBMadeFor;
        if (!converter.ToRGB || madeFor.width != width || madeFor.height != height || madeFor.source != pixFmt ||
            madeFor.target != converter.PixelFormat) {
            // The size and formats are recorded before the scaler is made and cleared again on
            // failure, so a failed attempt is never taken for a usable scaler.
            madeFor = {width, height, pixFmt, converter.PixelFormat};
            if (!CacheScaler(converter.ToRGB, width, height, static_cast<AVPixelFormat>(pixFmt), width, height,
                             converter.PixelFormat, SWS_BICUBIC)) {
                madeFor = {};
                return false;
            }
        }
        ff::sws_scale(converter.ToRGB.get(), picture.data, picture.linesize, 0, height, converter.Picture.data,
                      converter.Picture.linesize);
        converter.Current = converter.Picture;
    } else {
        // Current then points into the caller's picture and is valid only while that picture's
        // buffers are.
        converter.Current = picture;
    }
    converter.HasCurrent = true;

    // Each row copies no more than one source line holds and no more than a bitmap row holds.
    const int rowBytes = std::min(converter.Current.linesize[0], width * TBitmap::BytesPerPixel);
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap.ScanLine(y), converter.Current.data[0] + static_cast<ptrdiff_t>(y) * converter.Current.linesize[0],
                    static_cast<size_t>(rowBytes));
    return true;
}

}  // namespace tessaro
