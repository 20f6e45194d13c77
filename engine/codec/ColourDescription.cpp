/*
 * Fills in the colour tags a picture leaves open and builds the filter chain that maps HDR
 * pictures to SDR. PictureColour is the centre of it. RGB formats get the RGB matrix and full
 * range. YUV formats keep each tag that Told accepts, and each other tag is filled from the
 * matrix, which is itself told or assumed from the height. SdrMappingFilters and SdrColour
 * describe the two ends of one conversion. ScalerColourSpace folds matrices into the scaler's
 * smaller set of coefficient tables.
 */
#include "engine/codec/ColourDescription.h"

#include <string>
#include <vector>

#include "platform/core/Format.h"

namespace tessaro {
namespace {

bool Told(AVColorSpace matrix)
{
    // Unspecified, reserved, RGB, negative values and anything at or past the enum's end all count
    // as open. A YUV picture tagged RGB therefore gets a matrix assumed from its height.
    return matrix != AVCOL_SPC_UNSPECIFIED && matrix != AVCOL_SPC_RESERVED && matrix != AVCOL_SPC_RGB &&
           matrix > 0 && matrix < AVCOL_SPC_NB;
}

bool Told(AVColorPrimaries primaries)
{
    return primaries != AVCOL_PRI_UNSPECIFIED && primaries != AVCOL_PRI_RESERVED &&
           primaries != AVCOL_PRI_RESERVED0 && primaries > 0 && primaries < AVCOL_PRI_NB;
}

bool Told(AVColorTransferCharacteristic transfer)
{
    return transfer != AVCOL_TRC_UNSPECIFIED && transfer != AVCOL_TRC_RESERVED &&
           transfer != AVCOL_TRC_RESERVED0 && transfer > 0 && transfer < AVCOL_TRC_NB;
}

bool JpegFormat(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return false;
    }
}

// A told matrix brings the primaries and transfer of its own system.
AVColorPrimaries PrimariesOfMatrix(AVColorSpace matrix, int height)
{
    switch (matrix) {
    case AVCOL_SPC_BT709: return AVCOL_PRI_BT709;
    case AVCOL_SPC_BT470BG: return AVCOL_PRI_BT470BG;
    case AVCOL_SPC_SMPTE170M: return AVCOL_PRI_SMPTE170M;
    case AVCOL_SPC_SMPTE240M: return AVCOL_PRI_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return AVCOL_PRI_BT2020;
    default: return AssumedPrimaries(height);
    }
}

AVColorTransferCharacteristic TransferOfMatrix(AVColorSpace matrix, int height)
{
    switch (matrix) {
    case AVCOL_SPC_BT709: return AVCOL_TRC_BT709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return AVCOL_TRC_SMPTE170M;
    case AVCOL_SPC_SMPTE240M: return AVCOL_TRC_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    // Only an open transfer reaches this fill, so a told PQ or HLG transfer is never replaced.
    case AVCOL_SPC_BT2020_CL: return AVCOL_TRC_BT2020_10;
    default: return AssumedTransfer(height);
    }
}

const char* RangeName(AVColorRange range) { return IsFullRange(range) ? "full" : "limited"; }

}  // namespace

AVColorSpace AssumedMatrix(int height)
{
    // 720 and 1080 lines give BT.709, 576 and 288 give BT.470BG, and 480 and 240 give SMPTE 170M.
    if (height > 576)
        return AVCOL_SPC_BT709;
    return height == 576 || height == 288 ? AVCOL_SPC_BT470BG : AVCOL_SPC_SMPTE170M;
}

AVColorPrimaries AssumedPrimaries(int height)
{
    if (height > 576)
        return AVCOL_PRI_BT709;
    return height == 576 || height == 288 ? AVCOL_PRI_BT470BG : AVCOL_PRI_SMPTE170M;
}

AVColorTransferCharacteristic AssumedTransfer(int height)
{
    return height > 576 ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
}

TColourDescription PictureColour(int format, int height, AVColorSpace matrix, AVColorPrimaries primaries,
                                 AVColorTransferCharacteristic transfer, AVColorRange range)
{
    TColourDescription colour;
    // When the descriptor function is not bound, desc stays null and every format is handled as
    // YUV.
    const AVPixFmtDescriptor* desc =
        ff::av_pix_fmt_desc_get ? ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format)) : nullptr;
    if (desc && (desc->flags & AV_PIX_FMT_FLAG_RGB)) {
        // Screen recordings and stills: sRGB, whose primaries are BT.709's.
        colour.Matrix = AVCOL_SPC_RGB;
        colour.Range = AVCOL_RANGE_JPEG;
        colour.Primaries = Told(primaries) ? primaries : AVCOL_PRI_BT709;
        colour.Transfer = Told(transfer) ? transfer : AVCOL_TRC_BT709;
        return colour;
    }
    // An untagged 1080-line yuv420p picture gets BT.709 matrix, primaries and transfer with
    // limited range. An untagged 576-line one gets BT.470BG matrix and primaries with the SMPTE
    // 170M transfer. A told BT.2020 matrix with the rest open gets BT.2020 primaries and the
    // 10-bit BT.2020 transfer.
    colour.Matrix = Told(matrix) ? matrix : AssumedMatrix(height);
    colour.Primaries = Told(primaries) ? primaries : PrimariesOfMatrix(colour.Matrix, height);
    colour.Transfer = Told(transfer) ? transfer : TransferOfMatrix(colour.Matrix, height);
    if (JpegFormat(format))
        colour.Range = AVCOL_RANGE_JPEG;
    else
        colour.Range = range == AVCOL_RANGE_JPEG ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    return colour;
}

TColourDescription FrameColour(const AVFrame* frame)
{
    return PictureColour(frame->format, frame->height, frame->colorspace, frame->color_primaries, frame->color_trc,
                         frame->color_range);
}

bool IsHdrTransfer(AVColorTransferCharacteristic transfer)
{
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

bool IsFullRange(AVColorRange range) { return range == AVCOL_RANGE_JPEG; }

int ScalerColourSpace(AVColorSpace matrix)
{
    switch (matrix) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    // BT.470BG, SMPTE 170M and open or unlisted matrices all land here, which is why
    // SameMatrixCoefficients treats them as one matrix.
    default: return SWS_CS_ITU601;
    }
}

bool SameMatrixCoefficients(AVColorSpace a, AVColorSpace b) { return ScalerColourSpace(a) == ScalerColourSpace(b); }

TColourDescription SdrColour(const TSdrTarget& target)
{
    TColourDescription colour;
    colour.Matrix = target.Matrix;
    colour.Primaries = AVCOL_PRI_BT709;
    colour.Transfer = AVCOL_TRC_BT709;
    // Only full or limited comes out; an unspecified target range gives limited.
    colour.Range = IsFullRange(target.Range) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    return colour;
}

std::string SdrMappingFilters(const TColourDescription& source, int sourceWidth, int sourceHeight,
                              const TSdrTarget& target)
{
    const int width = target.Width > 0 ? target.Width : sourceWidth;
    const int height = target.Height > 0 ? target.Height : sourceHeight;
    const bool resize = width != sourceWidth || height != sourceHeight;
    // The float stages cost by the pixel: the picture is scaled while it is
    // smallest, down before the mapping and up after it.
    const bool shrink = resize && static_cast<int64_t>(width) * height <
                                      static_cast<int64_t>(sourceWidth) * sourceHeight;
    const std::string scale = Format("scale=w=%d:h=%d:flags=%d", width, height, target.ScaleFlags);
    const char* formatName =
        ff::av_get_pix_fmt_name ? ff::av_get_pix_fmt_name(static_cast<AVPixelFormat>(target.PixelFormat)) : nullptr;
    std::vector<std::string> filters;
    if (shrink)
        filters.push_back(scale);
    // zscale takes the H.273 code points the AVColor values are. Linear 1.0
    // is SDR white. The primaries are named on both sides: zscale carries
    // a picture's own (perhaps open) tag through otherwise.
    filters.push_back(Format("zscale=min=%d:pin=%d:tin=%d:rin=%s:t=linear:npl=%d:p=%d",
                             static_cast<int>(source.Matrix), static_cast<int>(source.Primaries),
                             static_cast<int>(source.Transfer), RangeName(source.Range),
                             static_cast<int>(SdrWhiteNits), static_cast<int>(source.Primaries)));
    // The tonemap filter works on float planar RGB, so the picture is converted into that format
    // before it.
    filters.push_back("format=gbrpf32le");
    // The primaries change to BT.709 here, while the light is still linear and before the tone
    // mapping.
    filters.push_back(Format("zscale=p=%d", static_cast<int>(AVCOL_PRI_BT709)));
    // Möbius keeps every light up to its knee as it is and rolls the rest
    // off smoothly to the peak; a knee at half of SDR white keeps the
    // picture's mid-tones and colours.
    std::string tonemap = "tonemap=tonemap=mobius:param=0.5";
    if (target.PeakNits > 0)
        tonemap += Format(":peak=%.3f", target.PeakNits / SdrWhiteNits);
    filters.push_back(tonemap);
    filters.push_back(Format("zscale=t=%d:m=%d:r=%s", static_cast<int>(AVCOL_TRC_BT709),
                             static_cast<int>(target.Matrix), RangeName(target.Range)));
    // If the name function is not bound or the format is unknown, the chain ends in yuv420p.
    filters.push_back(std::string("format=") + (formatName ? formatName : "yuv420p"));
    if (resize && !shrink)
        filters.push_back(scale);
    std::string chain;
    // Filters are joined with commas, with none before the first one.
    for (const std::string& filter : filters)
        chain += (chain.empty() ? "" : ",") + filter;
    return chain;
}

}  // namespace tessaro
