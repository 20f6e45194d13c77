/*
 * Turns decoded pictures by a quarter, half or three-quarter turn through a small libavfilter
 * graph (buffer source, turn filters, buffer sink), and gives the size and pixel aspect a turned
 * picture has. Configure builds the graph for one size, format and pixel aspect and records the
 * format the sink settled on. Turn rebuilds the graph whenever a frame differs in size or format
 * from the last configuration, then pushes the frame through and takes the turned picture back
 * into the same AVFrame. UprightSize and UprightPixelAspect let callers size the later stages
 * before any picture is turned.
 */
#include "engine/transcode/pipeline/PictureTurner.h"

#include <string>

#include "platform/core/Format.h"

namespace tessaro {
namespace {

// The filters that turn a picture clockwise by Rotation.
const char* TurnFilters(int rotation)
{
    // Only these three angles have filters; any other value, 0 included, gives null, which makes
    // Configure fail.
    switch (rotation) {
    case 90: return "transpose=dir=clock";
    // A half turn is a mirror in both axes with no transpose, so the picture keeps its size.
    case 180: return "hflip,vflip";
    case 270: return "transpose=dir=cclock";
    default: return nullptr;
    }
}

}  // namespace

void UprightSize(int rotation, int width, int height, int& uprightWidth, int& uprightHeight)
{
    // Only quarter turns swap the sides: 1920x1080 at 90 becomes 1080x1920, while 180 or any other
    // value keeps them.
    const bool quarter = rotation == 90 || rotation == 270;
    uprightWidth = quarter ? height : width;
    uprightHeight = quarter ? width : height;
}

AVRational UprightPixelAspect(int rotation, AVRational pixelAspect)
{
    // A quarter turn inverts the pixel aspect, so 4/3 becomes 3/4; an unknown aspect (a part zero
    // or negative) passes through unchanged.
    if ((rotation == 90 || rotation == 270) && pixelAspect.num > 0 && pixelAspect.den > 0)
        return AVRational{pixelAspect.den, pixelAspect.num};
    return pixelAspect;
}

bool TPictureTurner::Configure(int width, int height, int format, AVRational pixelAspect)
{
    // Cleared first so that any failure below leaves OutputFormat at -1 and no filter pointers
    // from an earlier graph.
    source_ = sink_ = nullptr;
    outputFormat_ = -1;
    graph_.reset(ff::avfilter_graph_alloc());
    const char* filters = TurnFilters(rotation_);
    // A negative format (AV_PIX_FMT_NONE among them) or an empty size is refused before any filter
    // is made.
    if (!graph_ || !filters || width <= 0 || height <= 0 || format < 0)
        return false;
    // An unknown aspect goes to the buffer source as 0/1, which the library reads as unset.
    if (pixelAspect.num <= 0 || pixelAspect.den <= 0)
        pixelAspect = AVRational{0, 1};
    // The buffer source needs a valid time base; a microsecond one serves, as the turn leaves the
    // frames' times alone.
    const std::string args = Format("video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=%d/%d", width,
                                    height, format, pixelAspect.num, pixelAspect.den);
    const AVFilter* buffer = ff::avfilter_get_by_name("buffer");
    const AVFilter* buffersink = ff::avfilter_get_by_name("buffersink");
    if (!buffer || !buffersink ||
        ff::avfilter_graph_create_filter(&source_, buffer, "src", args.c_str(), nullptr, graph_.get()) < 0 ||
        ff::avfilter_graph_create_filter(&sink_, buffersink, "out", nullptr, nullptr, graph_.get()) < 0)
        return false;
    AVFilterInOutPtr outputs(ff::avfilter_inout_alloc());
    AVFilterInOutPtr inputs(ff::avfilter_inout_alloc());
    if (!outputs || !inputs)
        return false;
    outputs->name = ff::av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = ff::av_strdup("out");
    inputs->filter_ctx = sink_;
    // avfilter_graph_parse_ptr takes both lists by pointer and may consume or change them, so
    // ownership moves to raw pointers here and whatever remains is freed right after, whether
    // parsing succeeded or not.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    const int parsed = ff::avfilter_graph_parse_ptr(graph_.get(), filters, &in, &out, nullptr);
    ff::avfilter_inout_free(&in);
    ff::avfilter_inout_free(&out);
    if (parsed < 0 || ff::avfilter_graph_config(graph_.get(), nullptr) < 0)
        return false;
    width_ = width;
    height_ = height;
    format_ = format;
    // Read after avfilter_graph_config, because format negotiation can settle on a layout other
    // than the input's (the 4:2:2 case).
    outputFormat_ = ff::av_buffersink_get_format(sink_);
    return true;
}

bool TPictureTurner::Turn(AVFrame* frame)
{
    // The first frame, or a frame of a new size or format, rebuilds the graph; a change of pixel
    // aspect alone does not.
    if (!graph_ || frame->width != width_ || frame->height != height_ || frame->format != format_) {
        if (!Configure(frame->width, frame->height, frame->format, frame->sample_aspect_ratio))
            return false;
    }
    // The graph takes the picture's references and gives back the turned
    // picture with the same properties (times, quality, fields).
    if (ff::av_buffersrc_add_frame_flags(source_, frame, 0) < 0)
        return false;
    // One frame in gives one frame out, so the sink is read at once into the same AVFrame, which
    // the source emptied when it took the references.
    return ff::av_buffersink_get_frame(sink_, frame) >= 0;
}

}  // namespace tessaro
