// Which colours a converted video stream is written in and tagged with. The
// tags go into the encoder's context and from there into the stream's
// parameters; what reaches a player depends on the encoder (H.264, HEVC and
// MPEG-2 write them into the bitstream) and the container (MP4, MOV and
// Matroska store them). Where neither keeps them, the values are written in
// the matrix a player assumes for the picture's height.
#pragma once

#include "engine/codec/ColourDescription.h"

namespace tessaro {

struct TOutputColour {
    // What the stream's values stand for, as tagged.
    TColourDescription Colour;
    // HDR pictures are mapped to SDR on their way to this output.
    bool MapsHdrToSdr = false;
};

// Whether a player reading a stream of Codec in a file of Muxer (the output
// format's short name) learns its colour tags.
bool OutputKeepsColourTags(AVCodecID codec, const char* muxer);

// The colours of an output of pixel Format, Height lines and Range fed with
// pictures of Source: SDR sources keep their matrix where the tags reach the
// player, else take the one a player assumes; RGB sources take the matrix
// the height suggests; HDR sources stay HDR only where the format has more
// than 8 bits and the tags reach the player, else become SDR BT.709. JPEG
// encoders always write BT.601.
TOutputColour ChooseOutputColour(const TColourDescription& source, int format, int height, AVColorRange range,
                                 AVCodecID codec, const char* muxer);

}  // namespace tessaro
