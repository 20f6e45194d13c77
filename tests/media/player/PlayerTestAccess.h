// Tests drive the playback side of the player directly.
#pragma once

#include "media/player/FFPlayer.h"

namespace tessaro {

struct TPlayerTestAccess {
    static TPlaybackHost& Host(TCustomPlayer& player) { return player; }
    static TPlayerEventRing& Ring(TCustomPlayer& player) { return player.ring_; }
};

}  // namespace tessaro
