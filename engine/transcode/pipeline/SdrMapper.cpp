/*
 * Builds, per configuration, a libavfilter graph that takes pictures of one size, format and
 * colour description through the chain of SdrMappingFilters into a buffer sink held to the
 * target's single pixel format, then checks that the sink ends at the target's size and format.
 * Map pushes one source picture in on the graph's own counter clock, pulls the mapped picture and
 * copies its planes into the caller's frame, so that frame keeps its own buffers and timing.
 * Configure must succeed before Map, and Map refuses frames whose size or format differ from the
 * target.
 */
#include "engine/transcode/pipeline/SdrMapper.h"

#include <string>

#include "platform/core/Format.h"

namespace tessaro {

bool TSdrMapper::Configure(int width, int height, int format, AVRational pixelAspect,
                           const TColourDescription& source, const TSdrTarget& target)
{
    source_ = sink_ = nullptr;
    graph_.reset(ff::avfilter_graph_alloc());
    if (!graph_ || width <= 0 || height <= 0 || format < 0 || target.Width <= 0 || target.Height <= 0)
        return false;
    // Unlike the turner, this graph treats an unknown pixel aspect as square.
    if (pixelAspect.num <= 0 || pixelAspect.den <= 0)
        pixelAspect = AVRational{1, 1};
    // The time base is nominal: Map stamps frames 0, 1, 2, ... so only their order counts.
    const std::string args = Format("video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=%d/%d", width, height,
                                    format, pixelAspect.num, pixelAspect.den);
    const AVFilter* buffer = ff::avfilter_get_by_name("buffer");
    const AVFilter* buffersink = ff::avfilter_get_by_name("buffersink");
    if (!buffer || !buffersink ||
        ff::avfilter_graph_create_filter(&source_, buffer, "src", args.c_str(), nullptr, graph_.get()) < 0)
        return false;
    // The sink is allocated and initialised in two steps so that pix_fmts can be set before init;
    // a list of one format makes negotiation convert to exactly the target's format.
    sink_ = ff::avfilter_graph_alloc_filter(graph_.get(), buffersink, "out");
    const AVPixelFormat formats[] = {static_cast<AVPixelFormat>(target.PixelFormat)};
    if (!sink_ ||
        ff::av_opt_set_bin(sink_, "pix_fmts", reinterpret_cast<const uint8_t*>(formats), sizeof formats,
                           AV_OPT_SEARCH_CHILDREN) < 0 ||
        ff::avfilter_init_str(sink_, nullptr) < 0)
        return false;
    AVFilterInOutPtr outputs(ff::avfilter_inout_alloc());
    AVFilterInOutPtr inputs(ff::avfilter_inout_alloc());
    if (!outputs || !inputs)
        return false;
    outputs->name = ff::av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = ff::av_strdup("out");
    inputs->filter_ctx = sink_;
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    const std::string chain = SdrMappingFilters(source, width, height, target);
    const int parsed = ff::avfilter_graph_parse_ptr(graph_.get(), chain.c_str(), &in, &out, nullptr);
    ff::avfilter_inout_free(&in);
    ff::avfilter_inout_free(&out);
    if (parsed < 0 || ff::avfilter_graph_config(graph_.get(), nullptr) < 0)
        return false;
    // Map copies exactly the target's size and format out of the sink's pictures, so a chain that
    // ends at anything else is refused here.
    if (ff::av_buffersink_get_w(sink_) != target.Width || ff::av_buffersink_get_h(sink_) != target.Height ||
        ff::av_buffersink_get_format(sink_) != target.PixelFormat)
        return false;
    input_.reset(ff::av_frame_alloc());
    output_.reset(ff::av_frame_alloc());
    if (!input_ || !output_)
        return false;
    width_ = target.Width;
    height_ = target.Height;
    format_ = target.PixelFormat;
    return true;
}

int TSdrMapper::Map(AVFrame* target, const AVFrame* source)
{
    if (!graph_ || !input_ || target->width != width_ || target->height != height_ || target->format != format_)
        return AVERROR(EINVAL);
    // A new reference, so the caller's frame keeps its own and stays const; the source takes this
    // one, and input_ is unreferenced straight after.
    int result = ff::av_frame_ref(input_.get(), source);
    if (result < 0)
        return result;
    // The graph wants its own clock; the caller keeps the picture's.
    input_->pts = next_++;
    result = ff::av_buffersrc_add_frame_flags(source_, input_.get(), 0);
    ff::av_frame_unref(input_.get());
    if (result < 0)
        return result;
    // One picture in gives one out; any failure here, EAGAIN included, is returned as it is.
    result = ff::av_buffersink_get_frame(sink_, output_.get());
    if (result < 0)
        return result;
    // A copy of the planes, not a reference, into the caller's picture; the sink's picture is
    // released right after, so output_ is empty for the next call.
    ff::av_image_copy(target->data, target->linesize, const_cast<const uint8_t**>(output_->data), output_->linesize,
                      static_cast<AVPixelFormat>(format_), width_, height_);
    ff::av_frame_unref(output_.get());
    return 0;
}

}  // namespace tessaro
