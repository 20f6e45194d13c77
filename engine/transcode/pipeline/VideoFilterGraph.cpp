// The optional filter graph of a video output: buffer source, crop, scale
// (converting levels and matrix) or the HDR mapping, the user's filters, and
// a buffersink that gives the encoder's pixel format.
#include <algorithm>

#include "engine/transcode/pipeline/Transcoder.h"
#include "engine/transcode/pipeline/VideoFrameOps.h"

namespace tessaro {
namespace {

AVFilterContext* CreateFilter(AVFilterGraph* graph, const char* filterName, const char* name,
                              const std::string& args)
{
    const AVFilter* filter = ff::avfilter_get_by_name(filterName);
    if (!filter)
        return nullptr;
    AVFilterContext* context = nullptr;
    if (ff::avfilter_graph_create_filter(&context, filter, name, args.empty() ? nullptr : args.c_str(), nullptr,
                                         graph) < 0)
        return nullptr;
    return context;
}

// The scale filter's name of a matrix.
const char* ScaleFilterMatrix(AVColorSpace matrix)
{
    switch (ScalerColourSpace(matrix)) {
    case SWS_CS_ITU709: return "bt709";
    case SWS_CS_FCC: return "fcc";
    case SWS_CS_SMPTE240M: return "smpte240m";
    case SWS_CS_BT2020: return "bt2020";
    default: return "bt601";
    }
}

}  // namespace

int TTranscoder::ConfigureFilters(TInputStream& ist, TOutputStream& ost, bool again)
{
    AVCodecContext* enc = ost.Encoder;
    ost.FilterGraph.reset(ff::avfilter_graph_alloc());
    AVFilterGraph* graph = ost.FilterGraph.get();
    if (!graph)
        return -1;
    // The graph takes the upright picture, as the record describes it.
    const int srcW = ost.ResampleWidth + ost.LeftBand + ost.RightBand;
    const int srcH = ost.ResampleHeight + ost.TopBand + ost.BottomBand;
    const int srcFormat = ost.ResamplePixFmt;
    const TColourDescription& srcColour = ost.ResampleColour;
    // The first graph gets the stream's pixel aspect as told (none when it
    // tells none); a later one the pictures' own.
    AVRational sar = again ? ost.ResampleAspect : ist.UprightPixelAspect;
    if (sar.num <= 0 || sar.den <= 0)
        sar = AVRational{0, 1};
    std::string srcArgs = Format("video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=%d/%d", srcW, srcH,
                                 srcFormat, sar.num, sar.den);
    ost.InputVideoFilter = CreateFilter(graph, "buffer", "src", srcArgs);
    if (!ost.InputVideoFilter)
        return -1;
    // The sink stands in for the engine's own output filter: it offers the
    // encoder's pixel format only.
    const AVFilter* sinkFilter = ff::avfilter_get_by_name("buffersink");
    AVFilterContext* sink = sinkFilter ? ff::avfilter_graph_alloc_filter(graph, sinkFilter, "out") : nullptr;
    if (!sink)
        return -1;
    const AVPixelFormat formats[] = {enc->pix_fmt};
    if (ff::av_opt_set_bin(sink, "pix_fmts", reinterpret_cast<const uint8_t*>(formats), sizeof formats,
                           AV_OPT_SEARCH_CHILDREN) < 0 ||
        ff::avfilter_init_str(sink, nullptr) < 0)
        return -1;
    ost.OutputVideoFilter = sink;
    AVFilterContext* last = ost.InputVideoFilter;

    if (ost.VideoCrop) {
        // The crop window is the decoded picture less the crop bands.
        std::string args = Format("x=%d:y=%d:w=%d:h=%d", ost.LeftBand, ost.TopBand, ost.ResampleWidth,
                                  ost.ResampleHeight);
        AVFilterContext* crop = CreateFilter(graph, "crop", "crop", args);
        if (!crop || ff::avfilter_link(last, 0, crop, 0) < 0)
            return -1;
        last = crop;
    }
    const int innerW = enc->width - ost.LeftPad - ost.RightPad;
    const int innerH = enc->height - ost.TopPad - ost.BottomPad;
    // Full-range pictures into a limited-range output get their levels
    // converted, pictures of another matrix their values, HDR pictures into
    // an SDR output their light.
    const bool outFull = video_ops::FullRangeOutput(enc->pix_fmt, enc->color_range);
    const bool srcFull = IsFullRange(srcColour.Range);
    const bool yuvToYuv = video_ops::IsYuv(enc->pix_fmt) && video_ops::IsYuv(srcFormat);
    const bool levels = yuvToYuv && srcFull != outFull;
    const bool matrix = !SameMatrixCoefficients(srcColour.Matrix, ost.OutputColour.Matrix) &&
                        (video_ops::IsYuv(enc->pix_fmt) || video_ops::IsYuv(srcFormat));
    const bool toSdr = IsHdrTransfer(srcColour.Transfer) && !IsHdrTransfer(ost.OutputColour.Transfer);
    // The HDR mapping's chain, which also scales, goes ahead of the user's filters.
    std::string mapping;
    if (toSdr) {
        mapping = SdrMappingFilters(srcColour, ost.ResampleWidth, ost.ResampleHeight, SdrTargetFor(ost, ist));
    } else if (ost.ResampleWidth != innerW || ost.ResampleHeight != innerH || levels || matrix) {
        std::string args = Format("w=%d:h=%d:flags=%d", innerW, innerH, job_.SwsFlags);
        if (levels)
            args += Format(":in_range=%s:out_range=%s", srcFull ? "full" : "limited", outFull ? "full" : "limited");
        if (matrix)
            args += Format(":in_color_matrix=%s:out_color_matrix=%s", ScaleFilterMatrix(srcColour.Matrix),
                           ScaleFilterMatrix(ost.OutputColour.Matrix));
        AVFilterContext* scale = CreateFilter(graph, "scale", "scale", args);
        if (!scale || ff::avfilter_link(last, 0, scale, 0) < 0)
            return -1;
        last = scale;
    }
    std::string filters = mapping;
    if (!job_.VideoFilters.empty())
        filters += (filters.empty() ? "" : ",") + job_.VideoFilters;
    if (again) {
        // The encoder is open: the pictures fill its inner area exactly,
        // with its pixel aspect, whatever the user's filters do to them.
        filters += Format("%sscale=w=%d:h=%d:flags=%d,setsar=%d/%d", filters.empty() ? "" : ",", innerW, innerH,
                          job_.SwsFlags, std::max(enc->sample_aspect_ratio.num, 1),
                          std::max(enc->sample_aspect_ratio.den, 1));
    }
    if (!filters.empty()) {
        AVFilterInOutPtr outputs(ff::avfilter_inout_alloc());
        AVFilterInOutPtr inputs(ff::avfilter_inout_alloc());
        if (!outputs || !inputs)
            return -1;
        outputs->name = ff::av_strdup("in");
        outputs->filter_ctx = last;
        outputs->pad_idx = 0;
        outputs->next = nullptr;
        inputs->name = ff::av_strdup("out");
        inputs->filter_ctx = sink;
        inputs->pad_idx = 0;
        inputs->next = nullptr;
        AVFilterInOut* in = inputs.release();
        AVFilterInOut* out = outputs.release();
        int result = ff::avfilter_graph_parse_ptr(graph, filters.c_str(), &in, &out, nullptr);
        ff::avfilter_inout_free(&in);
        ff::avfilter_inout_free(&out);
        if (result < 0)
            return -1;
    } else if (ff::avfilter_link(last, 0, sink, 0) < 0) {
        return -1;
    }
    graph->scale_sws_opts = ff::av_strdup(Format("flags=%d", job_.SwsFlags).c_str());
    if (ff::avfilter_graph_config(graph, nullptr) < 0)
        return -1;
    if (!again) {
        // The graph decides the picture size; the pads come on top of it.
        enc->width = ff::av_buffersink_get_w(sink) + ost.LeftPad + ost.RightPad;
        enc->height = ff::av_buffersink_get_h(sink) + ost.TopPad + ost.BottomPad;
    }
    return 0;
}

int TTranscoder::GetFilteredVideoFrame(TOutputStream& ost, AVFrame* picture)
{
    if (ff::av_buffersink_get_frame(ost.OutputVideoFilter, picture) < 0)
        return -1;
    TInputStream& ist = *ist_[ost.SourceIndex];
    if (picture->pts != AV_NOPTS_VALUE)
        ist.FramePts = ff::av_rescale_q(picture->pts, ff::av_buffersink_get_time_base(ost.OutputVideoFilter),
                                   AVRational{1, 1000000});
    return 1;
}

}  // namespace tessaro
