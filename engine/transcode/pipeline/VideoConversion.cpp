// The picture conversion of a video output without a filter graph: the
// scaler that takes the source's cropped pictures to the output's size,
// format and colours (or the HDR mapping in its place), and what happens when
// the decoded pictures change midway (a broadcast's adverts in another size
// or shape than the programme).
extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

#include "engine/transcode/pipeline/PictureFit.h"
#include "engine/transcode/pipeline/Transcoder.h"
#include "engine/transcode/pipeline/VideoFrameOps.h"

namespace tessaro {
namespace {

AVRational SquareWhenOpen(AVRational aspect)
{
    if (aspect.num <= 0 || aspect.den <= 0)
        return AVRational{1, 1};
    return aspect;
}

bool SameAspect(AVRational a, AVRational b)
{
    a = SquareWhenOpen(a);
    b = SquareWhenOpen(b);
    return static_cast<int64_t>(a.num) * b.den == static_cast<int64_t>(b.num) * a.den;
}

// The pixel aspect a player shows a picture with: the container's while the
// picture keeps the size it was given for, else the picture's own.
AVRational PictureAspect(const TInputStream& ist, const AVFrame* picture)
{
    if (ist.Stream->sample_aspect_ratio.num > 0 && picture->width == ist.UprightWidth &&
        picture->height == ist.UprightHeight)
        return SquareWhenOpen(ist.UprightPixelAspect);
    return SquareWhenOpen(picture->sample_aspect_ratio);
}

// Colours that need another conversion: the matrix, the levels, or light of
// another dynamic range.
bool NeedsOtherConversion(const TColourDescription& a, const TColourDescription& b)
{
    if (!SameMatrixCoefficients(a.Matrix, b.Matrix) || IsFullRange(a.Range) != IsFullRange(b.Range))
        return true;
    if (IsHdrTransfer(a.Transfer) || IsHdrTransfer(b.Transfer))
        return a.Transfer != b.Transfer || a.Primaries != b.Primaries;
    return false;
}

// The source's brightest light as its stream's metadata tells it (cd/m²), 0
// when it does not.
double StreamPeakNits(const AVStream* stream)
{
    size_t size = 0;
    const auto* light = reinterpret_cast<const AVContentLightMetadata*>(
        ff::av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size));
    if (light && size >= sizeof(AVContentLightMetadata) && light->MaxCLL > 0)
        return light->MaxCLL;
    const auto* display = reinterpret_cast<const AVMasteringDisplayMetadata*>(
        ff::av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size));
    if (display && size >= sizeof(AVMasteringDisplayMetadata) && display->has_luminance &&
        display->max_luminance.num > 0 && display->max_luminance.den > 0)
        return av_q2d(display->max_luminance);
    return 0;
}

}  // namespace

TColourDescription TTranscoder::SourceColour(const TInputStream& ist) const
{
    const AVCodecContext* dec = ist.Decoder;
    return PictureColour(ist.UprightFormat, ist.UprightHeight, dec->colorspace, dec->color_primaries, dec->color_trc,
                         dec->color_range);
}

TSdrTarget TTranscoder::SdrTargetFor(const TOutputStream& ost, const TInputStream& ist) const
{
    const AVCodecContext* enc = ost.Encoder;
    TSdrTarget target;
    target.Matrix = ost.OutputColour.Matrix;
    target.Range = ost.OutputColour.Range;
    target.PixelFormat = enc->pix_fmt;
    target.Width = enc->width - ost.LeftPad - ost.RightPad;
    target.Height = enc->height - ost.TopPad - ost.BottomPad;
    target.ScaleFlags = job_.SwsFlags;
    target.PeakNits = StreamPeakNits(ist.Stream);
    return target;
}

void TTranscoder::SetUpPictureConversion(TOutputStream& ost, TInputStream& ist, int srcW, int srcH, int srcFormat,
                                         AVRational srcAspect, const TColourDescription& srcColour)
{
    AVCodecContext* enc = ost.Encoder;
    const int innerW = enc->width - ost.LeftPad - ost.RightPad;
    const int innerH = enc->height - ost.TopPad - ost.BottomPad;
    if (IsHdrTransfer(srcColour.Transfer) && !IsHdrTransfer(ost.OutputColour.Transfer)) {
        auto mapper = std::make_unique<TSdrMapper>();
        if (!mapper->Configure(srcW, srcH, srcFormat, srcAspect, srcColour, SdrTargetFor(ost, ist)))
            Fail(Format("Cannot map the HDR pictures of input stream #%d.%d to SDR", ist.FileIndex, ist.Index));
        ost.Mapper = std::move(mapper);
        return;
    }
    ost.Mapper.reset();
    if (!ost.ImgResampleCtx.Init(srcW, srcH, srcFormat, innerW, innerH, enc->pix_fmt, job_.SwsFlags, srcColour,
                                 ost.OutputColour))
        Fail("Cannot get resampling context");
}

bool TTranscoder::NoteNewPicture(TOutputStream& ost, TInputStream& ist, const AVFrame* picture)
{
    AVCodecContext* enc = ost.Encoder;
    const int decW = picture->width, decH = picture->height, decFmt = picture->format;
    const bool resized = decH - ost.TopBand - ost.BottomBand != ost.ResampleHeight ||
                         decW - ost.LeftBand - ost.RightBand != ost.ResampleWidth || decFmt != ost.ResamplePixFmt;
    const AVRational aspect = PictureAspect(ist, picture);
    const TColourDescription colour = FrameColour(picture);
    const bool reshaped = !SameAspect(aspect, ost.ResampleAspect);
    if (!resized && !reshaped && !NeedsOtherConversion(colour, ost.ResampleColour))
        return false;
    if (resized) {
        Log(llQuiet, "Input Stream #%d.%d frame size changed to %dx%d, %s", ist.FileIndex, ist.Index, decW, decH,
            ff::av_get_pix_fmt_name(static_cast<AVPixelFormat>(decFmt)));
        // Keep the crop proportional to the new size, on even lines.
        if (ost.OriginalHeight > 0 && ost.OriginalWidth > 0) {
            ost.TopBand = (decH * ost.OriginalTopBand / ost.OriginalHeight) & ~1;
            ost.BottomBand = (decH * ost.OriginalBottomBand / ost.OriginalHeight) & ~1;
            ost.LeftBand = (decW * ost.OriginalLeftBand / ost.OriginalWidth) & ~1;
            ost.RightBand = (decW * ost.OriginalRightBand / ost.OriginalWidth) & ~1;
        }
    }
    ost.ResampleHeight = decH - ost.TopBand - ost.BottomBand;
    ost.ResampleWidth = decW - ost.LeftBand - ost.RightBand;
    ost.ResamplePixFmt = decFmt;
    ost.ResampleAspect = aspect;
    ost.ResampleColour = colour;
    if (ost.RefitsPicture && (resized || reshaped)) {
        // The new picture in its own shape within the frame the task asked for.
        const TPictureFit fit =
            FitPicture(ost.ResampleWidth, ost.ResampleHeight, aspect, enc->width, enc->height,
                       enc->sample_aspect_ratio);
        ost.TopPad = fit.Top;
        ost.BottomPad = fit.Bottom;
        ost.LeftPad = fit.Left;
        ost.RightPad = fit.Right;
        ost.VideoPad = (fit.Top + fit.Bottom + fit.Left + fit.Right) != 0;
    }
    return true;
}

void TTranscoder::AdaptToPicture(TOutputStream& ost, TInputStream& ist, const AVFrame* picture)
{
    if (!NoteNewPicture(ost, ist, picture))
        return;
    // Whatever the first pictures needed, these are scaled from now on.
    SetUpPictureConversion(ost, ist, ost.ResampleWidth, ost.ResampleHeight, ost.ResamplePixFmt, ost.ResampleAspect,
                           ost.ResampleColour);
    ost.VideoResample = 1;
}

void TTranscoder::AdaptFilterGraph(TOutputStream& ost, TInputStream& ist, const AVFrame* picture)
{
    if (!NoteNewPicture(ost, ist, picture))
        return;
    // The pictures the old graph still holds (a filter may keep some back)
    // go out as the stream's ones do.
    if (ff::av_buffersrc_add_frame_flags(ost.InputVideoFilter, nullptr, 0) >= 0) {
        const int64_t framePts = ist.FramePts;
        AVFrame* filtered = ist.FilteredFrame.get();
        while (GetFilteredVideoFrame(ost, filtered) == 1) {
            if (filtered->sample_aspect_ratio.num != 0)
                ost.Encoder->sample_aspect_ratio = filtered->sample_aspect_ratio;
            const int size = DoVideoOut(ost, filtered, ist);
            if (!job_.VStatsFileName.empty() && size > 0)
                DoVideoStats(ost, size);
            ff::av_frame_unref(filtered);
        }
        ist.FramePts = framePts;
    }
    job_.LastErrMsg.clear();
    if (ConfigureFilters(ist, ost, true) != 0)
        Fail(Format("Input Stream #%d.%d: cannot make the filters for its %dx%d pictures", ist.FileIndex, ist.Index,
                    picture->width, picture->height));
}

}  // namespace tessaro
