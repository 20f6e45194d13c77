#include "engine/transcode/CustomFFmpeg.h"

namespace tessaro {

// Stands in until the transcode pipeline is built; it fails the job plainly.
void TCustomFFmpeg::Transcode()
{
    throw FFmpegException("The transcode is not available in this build");
}

}  // namespace tessaro
