// TPictureTurner: turns the decoded pictures of one input stream upright by
// the stream's display matrix (a quarter, half or three-quarter turn
// clockwise), so crop, scale, pad, the hook and the preview all see the
// picture as players show it. A small filter graph does the turn: it covers
// every pixel layout, and formats whose chroma is halved one way only (4:2:2)
// come out in a layout that keeps the turned chroma.
//
// Threads: used by the input stream's first output stage only.
#pragma once

#include "engine/codec/FFmpegPtr.h"

namespace tessaro {

// The size a picture of Width x Height takes when turned by Rotation
// (degrees clockwise), and the pixel aspect it then has.
void UprightSize(int rotation, int width, int height, int& uprightWidth, int& uprightHeight);
AVRational UprightPixelAspect(int rotation, AVRational pixelAspect);

class TPictureTurner {
public:
    explicit TPictureTurner(int rotation) : rotation_(rotation) {}

    // Builds the turn for pictures of this size, format and pixel aspect;
    // false when the library cannot turn them.
    bool Configure(int width, int height, int format, AVRational pixelAspect);
    // The turned picture's format (after Configure).
    int OutputFormat() const { return outputFormat_; }
    // Replaces Frame by its turned picture, keeping its properties; a picture
    // of another size or format than the last one rebuilds the turn first.
    bool Turn(AVFrame* frame);

private:
    int rotation_;
    AVFilterGraphPtr graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int width_ = 0, height_ = 0, format_ = -1;
    int outputFormat_ = -1;
};

}  // namespace tessaro
