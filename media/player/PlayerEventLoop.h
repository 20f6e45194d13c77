// The player's own SDL events, pushed with the playback's player and handled
// by the play thread's event loop (TCustomPlayer::EventLoop). Each player has
// a range of registered event numbers of its own: SDL's queue is the
// process's, and a play thread takes from it only its player's events.
#pragma once

namespace tessaro {

enum TPlayerSDLEvent : int {
    evAllocPicture = 0,  // the video thread needs a picture slot of a new size
    evRefresh = 1,       // the refresh thread: show the next picture when due
    evQuit = 2,          // Stop: close the playback and end the loop
    evRelayout = 3,      // SetAspectRatio while playing: re-make the surface
    evHostResized = 4,   // the host window's new size (user data1, data2)
    evHostExposed = 5,   // the host window needs painting
    PlayerSDLEventCount = 6
};

}  // namespace tessaro
