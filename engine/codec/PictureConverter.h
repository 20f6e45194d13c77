// Copies decoded pictures into a 24-bit TBitmap, converting with libswscale
// only when it must. A converter belongs to one job, probe or player and is
// used by one thread at a time.
#pragma once

#include <memory>
#include <vector>

#include "engine/codec/FFmpegPtr.h"
#include "platform/core/Bitmap.h"

namespace tessaro {

// Four plane pointers and four line sizes, as in AVFrame.
struct TPicture {
    uint8_t* data[4] = {};
    int linesize[4] = {};
};

TPicture PictureOf(const AVFrame* frame);

struct TPictureConverter {
    AVPixelFormat PixelFormat = AV_PIX_FMT_BGR24;  // of the bitmap's pixels
    TPixelFormat BitmapPixelFormat = TPixelFormat::pf24bit;
    std::unique_ptr<TBitmap> Bitmap;
    AVMemoryPtr<uint8_t> Buffer;
    int BufferSize = 0;
    TPicture Picture;   // describes Buffer
    TPicture Current;   // the picture last copied into Bitmap
    bool HasCurrent = false;
    SwsContextPtr ToRGB;
    // What ToRGB was made for, so it is reused while the picture stays alike.
    struct {
        int width = 0, height = 0, source = -1, target = -1;
    } ToRGBMadeFor;
    SwsContextPtr FromRGB;  // the bitmap back to the stream's format
};

void ResetPictureConverter(TPictureConverter& converter);

// The width a BGR24 destination line is laid out for. libswscale's YUV-to-BGR
// path works in groups of 8 pixels and leaves the last group out when the
// line is shorter than the width rounded up (its x86 code): lines padded to
// 16 pixels are filled completely, and the rows are then copied out.
constexpr int PaddedBgrWidth(int width) { return (width + 15) & ~15; }

// Converts the Width x Height picture into Bitmap (which takes that size)
// through Lines, a scratch buffer of padded BGR24 lines the caller keeps.
// Context is made or reused with sws_getCachedContext; false when it cannot be.
bool ScaleToBitmap(SwsContextPtr& context, int flags, const uint8_t* const data[4], const int linesize[4], int pixFmt,
                   int width, int height, std::vector<uint8_t>& lines, TBitmap& bitmap);

// Copies Picture (PixFmt, Width x Height) into converter.Bitmap, creating it
// on first use. Answers False when no scaler can be made for the formats.
bool PictureToBitmap(TPictureConverter& converter, const TPicture& picture, int pixFmt, int height, int width);

}  // namespace tessaro
