// Picture operations of the video path: crop views, padding, deinterlacing,
// fresh frames. All work on 8-bit planar pictures, the formats the old
// picture helpers covered.
#pragma once

#include "engine/codec/ColourDescription.h"
#include "engine/codec/FFmpegPtr.h"

namespace tessaro::video_ops {

// Pictures of one size and format from recycled buffers, laid out as
// av_frame_get_buffer lays them out. Used by one thread at a time; pictures
// may outlive the pool.
class TPicturePool {
public:
    TPicturePool() = default;
    ~TPicturePool();
    TPicturePool(const TPicturePool&) = delete;
    TPicturePool& operator=(const TPicturePool&) = delete;
    // A picture with its own buffer (nullptr on failure).
    AVFramePtr Get(int width, int height, int format);

private:
    void Release();
    AVBufferPool* pool_ = nullptr;
    int width_ = 0, height_ = 0, format_ = -1;
    int linesize_[AV_NUM_DATA_POINTERS] = {};
    ptrdiff_t offset_[AV_NUM_DATA_POINTERS] = {};
    int planes_ = 0;
};

// A fresh reference-counted frame of the size and format (nullptr on failure).
AVFramePtr NewFrame(int width, int height, int format);
// Fills View with a reference to Source cut by Top rows and Left columns and
// sized Width × Height; false when the format cannot be cut there.
bool CropView(const AVFrame* source, int top, int left, int width, int height, AVFrame* view);
// Points View's planes at the inner area of Frame (no reference taken).
bool InnerView(AVFrame* frame, int top, int left, int width, int height, uint8_t* data[4], int linesize[4]);
// Paints the bands around the inner area with the pad colour (low 8 bits of Y, U, V).
bool PaintPadBands(AVFrame* frame, int top, int bottom, int left, int right, int y, int u, int v);
// A scaler that slices its work over that many threads, converting between
// the colours of either side: the levels of YUV pictures (0-255 against
// 16-235) and the matrix of YUV pictures (to and from RGB, and from one
// YUV matrix to another). Open tags read as BT.601 in limited range.
SwsContextPtr NewScaler(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags, int slices,
                        const TColourDescription& srcColour = {}, const TColourDescription& dstColour = {});
// A YUV format (not RGB, not gray, not a hardware one).
bool IsYuv(int format);
// Whether pictures of Format with Range use the full 0-255 levels: the JPEG
// formats always do, others when flagged.
bool FullRangeOutput(int format, int range);
// The pad colour (full-range Y, U, V) in the levels of an output.
void PadColourInRange(int y, int u, int v, bool fullRange, int& outY, int& outU, int& outV);
// The old 5-tap field filter: even rows kept, odd rows rebuilt from their
// neighbours. Source and Target are pictures of the same size and format.
bool Deinterlace(const AVFrame* source, AVFrame* target);

}  // namespace tessaro::video_ops
