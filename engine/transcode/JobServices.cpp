#include "engine/transcode/JobServices.h"

#include "engine/loader/FFmpegLoader.h"

namespace tessaro {

bool ConverterLibrariesBound() { return FFmpegLoader().LoadedSet(ConverterLibraries); }

}  // namespace tessaro
