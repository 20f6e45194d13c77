// The player's own SDL events, pushed with the playback's player and handled
// by the play thread's event loop (TCustomPlayer::EventLoop).
#pragma once

namespace tessaro {

enum TPlayerSDLEvent : int {
    evAllocPicture = 0,  // the video thread needs a picture slot of a new size
    evRefresh = 1,       // the refresh thread: show the next picture when due
    evQuit = 2,          // Stop: close the playback and end the loop
    evRelayout = 3,      // SetAspectRatio while playing: re-make the surface
    PlayerSDLEventCount = 4
};

}  // namespace tessaro
