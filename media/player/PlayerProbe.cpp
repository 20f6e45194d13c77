/*
 * Creates and frees the player's probe and attaches it to a demuxer context; a null context closes
 * the probe's file instead.
 */
#include "media/player/PlayerProbe.h"

#include "media/probe/AVProbe.h"

namespace tessaro {

TAVProbe* CreatePlayerProbe() { return new TAVProbe(); }

void FreePlayerProbe(TAVProbe* probe) { delete probe; }

void AttachPlayerProbe(TAVProbe* probe, AVFormatContext* context)
{
    if (probe == nullptr)
        return;
    if (context == nullptr)
        probe->CloseFile();
    else
        probe->Attach(context);
}

}  // namespace tessaro
