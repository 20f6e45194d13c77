#include "engine/transcode/pipeline/OutputColour.h"

#include <cstring>

namespace tessaro {
namespace {

bool Yuv(const AVPixFmtDescriptor* desc)
{
    return desc && desc->nb_components >= 3 &&
           !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL));
}

bool JpegCodec(AVCodecID codec) { return codec == AV_CODEC_ID_MJPEG || codec == AV_CODEC_ID_LJPEG; }

// Matrices the scaler can convert from and to.
bool ScalerMatrix(AVColorSpace matrix)
{
    switch (matrix) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT2020_NCL: return true;
    default: return false;
    }
}

}  // namespace

bool OutputKeepsColourTags(AVCodecID codec, const char* muxer)
{
    // The bitstream's own colour description (H.264 and HEVC VUI, the MPEG-2
    // sequence display extension).
    if (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC || codec == AV_CODEC_ID_MPEG2VIDEO)
        return true;
    // The container's: MP4 and MOV write a 'colr' box (3GP, PSP and iPod
    // files do not), Matroska its Colour element.
    if (!muxer)
        return false;
    for (const char* name : {"mp4", "mov", "matroska", "webm"})
        if (std::strcmp(muxer, name) == 0)
            return true;
    return false;
}

TOutputColour ChooseOutputColour(const TColourDescription& source, int format, int height, AVColorRange range,
                                 AVCodecID codec, const char* muxer)
{
    TOutputColour out;
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    const bool keepsTags = OutputKeepsColourTags(codec, muxer);
    const bool deep = desc && desc->comp[0].depth > 8;
    const bool hdr = IsHdrTransfer(source.Transfer);
    out.MapsHdrToSdr = hdr && !(deep && keepsTags);
    out.Colour.Range = range;
    if (out.MapsHdrToSdr) {
        out.Colour.Primaries = AVCOL_PRI_BT709;
        out.Colour.Transfer = AVCOL_TRC_BT709;
    } else {
        out.Colour.Primaries = source.Primaries;
        out.Colour.Transfer = source.Transfer;
    }
    if (!Yuv(desc)) {
        // RGB and grey pictures have no matrix to tell.
        out.Colour.Matrix = desc && (desc->flags & AV_PIX_FMT_FLAG_RGB) ? AVCOL_SPC_RGB : AVCOL_SPC_UNSPECIFIED;
        return out;
    }
    if (JpegCodec(codec)) {
        // JFIF knows one matrix.
        out.Colour.Matrix = AVCOL_SPC_BT470BG;
    } else if (out.MapsHdrToSdr) {
        out.Colour.Matrix = keepsTags ? AVCOL_SPC_BT709 : AssumedMatrix(height);
    } else if (keepsTags && source.Matrix != AVCOL_SPC_RGB) {
        // The values stay as they are and the tags tell them.
        out.Colour.Matrix = source.Matrix;
    } else if (ScalerMatrix(source.Matrix) && SameMatrixCoefficients(source.Matrix, AssumedMatrix(height))) {
        // Already what a player assumes: the source's own tag stays.
        out.Colour.Matrix = source.Matrix;
    } else {
        out.Colour.Matrix = AssumedMatrix(height);
    }
    return out;
}

}  // namespace tessaro
