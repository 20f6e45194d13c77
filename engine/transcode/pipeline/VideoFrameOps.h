// Picture operations of the video path: crop views, padding, deinterlacing,
// fresh frames. All work on 8-bit planar pictures, the formats the old
// picture helpers covered.
#pragma once

#include "engine/codec/FFmpegPtr.h"

namespace tessaro::video_ops {

// A fresh reference-counted frame of the size and format (nullptr on failure).
AVFramePtr NewFrame(int width, int height, int format);
// Fills View with a reference to Source cut by Top rows and Left columns and
// sized Width × Height; false when the format cannot be cut there.
bool CropView(const AVFrame* source, int top, int left, int width, int height, AVFrame* view);
// Points View's planes at the inner area of Frame (no reference taken).
bool InnerView(AVFrame* frame, int top, int left, int width, int height, uint8_t* data[4], int linesize[4]);
// Paints the bands around the inner area with the pad colour (low 8 bits of Y, U, V).
bool PaintPadBands(AVFrame* frame, int top, int bottom, int left, int right, int y, int u, int v);
// A scaler that slices its work over the machine's cores.
SwsContext* NewScaler(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags);
// The old 5-tap field filter: even rows kept, odd rows rebuilt from their
// neighbours. Source and Target are pictures of the same size and format.
bool Deinterlace(const AVFrame* source, AVFrame* target);

}  // namespace tessaro::video_ops
