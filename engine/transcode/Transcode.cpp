#include "engine/transcode/CustomFFmpeg.h"

namespace tessaro {

void TCustomFFmpeg::Transcode()
{
    throw FFmpegException("The transcode is not available in this build");
}

}  // namespace tessaro
