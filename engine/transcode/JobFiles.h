// How the job opens its files: through the engine's own I/O and file names.
#pragma once

#include <string>

#include "engine/transcode/CustomFFmpeg.h"

namespace tessaro {

// Opens Input->Context (allocated, options applied) on Input->FileName.
// The library frees the context on failure; Context is then nullptr.
int OpenInputContext(TInputFile& input, const AVInputFormat* format, AVDictionary** options);
// Sets the engine's I/O on the output and opens its file for writing unless
// the muxer writes none; negative on failure.
int OpenOutputIO(TOutputFile& output);
void CloseInputContext(TInputFile& input);
void CloseOutputIO(TOutputFile& output);

}  // namespace tessaro
