// The colours a picture's values stand for: its matrix, primaries, transfer
// and range, with what an untagged picture leaves open filled in the way
// players fill it; and the filter chain that shows HDR pictures (PQ or HLG)
// as SDR BT.709. The converter's output path and the player's display share
// these. No Qt; only the bound libraries' pixel format table is consulted.
#pragma once

#include <string>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

struct TColourDescription {
    AVColorSpace Matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries Primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic Transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorRange Range = AVCOL_RANGE_UNSPECIFIED;

    bool operator==(const TColourDescription&) const = default;
};

// How players read a picture that does not say: BT.601 up to 576 lines,
// BT.709 above. The 601 pictures of 576 and 288 lines take the 625-line
// (PAL) primaries, other heights the 525-line (NTSC) ones.
AVColorSpace AssumedMatrix(int height);
AVColorPrimaries AssumedPrimaries(int height);
AVColorTransferCharacteristic AssumedTransfer(int height);

// The colours of pictures of Format and Height that carry these tags, every
// open tag filled in: RGB pictures have the RGB matrix and full range (and
// BT.709 primaries and transfer unless told), the JPEG formats full range,
// other YUV pictures limited range unless told.
TColourDescription PictureColour(int format, int height, AVColorSpace matrix, AVColorPrimaries primaries,
                                 AVColorTransferCharacteristic transfer, AVColorRange range);
// The same for a decoded picture, from its own tags.
TColourDescription FrameColour(const AVFrame* frame);

// A transfer of high dynamic range: PQ (SMPTE ST 2084) or HLG (ARIB STD-B67).
bool IsHdrTransfer(AVColorTransferCharacteristic transfer);
bool IsFullRange(AVColorRange range);
// Matrices that give the same coefficients (the 601 tags of 625 and 525
// lines are one matrix; an open tag reads as 601, as the scaler reads it).
bool SameMatrixCoefficients(AVColorSpace a, AVColorSpace b);
// The scaler's coefficient table (sws_getCoefficients) for a matrix.
int ScalerColourSpace(AVColorSpace matrix);

// Where the SDR pictures of the mapping go.
struct TSdrTarget {
    AVColorSpace Matrix = AVCOL_SPC_BT709;
    AVColorRange Range = AVCOL_RANGE_MPEG;
    int PixelFormat = AV_PIX_FMT_YUV420P;
    // The size the pictures end at; 0 keeps the source's.
    int Width = 0, Height = 0;
    int ScaleFlags = SWS_BICUBIC;
    // The source's brightest light in cd/m² (its content light level or its
    // mastering display's peak); 0 leaves it to each picture's own metadata,
    // else 1000.
    double PeakNits = 0;
};

// Linear light 1.0 is SDR white, the 100 cd/m² of the reference display.
constexpr double SdrWhiteNits = 100;

// The filters (a chain for avfilter_graph_parse_ptr between a buffer source
// of SourceWidth x SourceHeight pictures and a sink) that map pictures of
// Source, a PQ or HLG description, to SDR with BT.709 primaries and
// transfer in Target's matrix, range, format and size: to linear light,
// BT.709 primaries, highlights above SDR white rolled off towards the
// source's peak (everything up to half of SDR white stays as it is), back
// to the BT.709 transfer. The picture is scaled where it is smallest.
std::string SdrMappingFilters(const TColourDescription& source, int sourceWidth, int sourceHeight,
                              const TSdrTarget& target);
// The colours of the chain's pictures.
TColourDescription SdrColour(const TSdrTarget& target);

}  // namespace tessaro
