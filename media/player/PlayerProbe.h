// The probe the player attaches to the demuxer context of the file it plays.
#pragma once

#include "engine/loader/FFmpegHeaders.h"

namespace tessaro {

class TAVProbe;

TAVProbe* CreatePlayerProbe();
void FreePlayerProbe(TAVProbe* probe);
// Context null detaches.
void AttachPlayerProbe(TAVProbe* probe, AVFormatContext* context);

}  // namespace tessaro
