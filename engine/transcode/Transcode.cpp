/*
 * Runs the whole conversion by handing the job to a new transcoder.
 */
#include "engine/transcode/CustomFFmpeg.h"
#include "engine/transcode/pipeline/Transcoder.h"

namespace tessaro {

void TCustomFFmpeg::Transcode() { TTranscoder(*this).Run(); }

}  // namespace tessaro
