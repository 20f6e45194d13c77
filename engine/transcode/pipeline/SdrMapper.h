// TSdrMapper: shows the HDR pictures of one source as SDR on a video output
// that cannot carry HDR, in place of the output's scaler: a small filter
// graph runs the mapping chain of SdrMappingFilters (engine/codec) and the
// scaling to the output's size, and its pictures are copied into the
// output's own.
//
// Threads: used by the output's stage only.
#pragma once

#include <cstdint>

#include "engine/codec/ColourDescription.h"
#include "engine/codec/FFmpegPtr.h"

namespace tessaro {

class TSdrMapper {
public:
    // Builds the mapping of Width x Height pictures of Format, PixelAspect
    // and Source colours into Target; false when the library cannot.
    bool Configure(int width, int height, int format, AVRational pixelAspect, const TColourDescription& source,
                   const TSdrTarget& target);
    // Maps Source into Target, a picture of the target's size and format
    // (planes written, no reference taken); negative on failure.
    int Map(AVFrame* target, const AVFrame* source);

private:
    AVFilterGraphPtr graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFramePtr input_, output_;
    int width_ = 0, height_ = 0, format_ = -1;
    int64_t next_ = 0;
};

}  // namespace tessaro
