// State of the preview player shared by the main window's panel and the clip
// dialog, which borrows the player. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tessaro {

// Duration of the file the main window opened in the player (microseconds).
extern int64_t PreviewDuration;
// The user is dragging a seek slider (main window or clip dialog).
extern bool Seeking;
// Playback was paused for that drag and resumes on release.
extern bool PausedForSeek;
// The clip range shown by the clip dialog (microseconds from the file's start).
extern int64_t ClipRangeStart;
extern int64_t ClipRangeEnd;

// After a seek slider is let go: runs queued calls and window events in
// slices of 10 ms until PositionText() differs from Before, or Timeout_ms
// has passed. Never re-enters: a call while another waits returns false at
// once. True when the text changed.
bool WaitForPositionText(const std::function<std::string()>& positionText, const std::string& before,
                         int timeout_ms = 1000);
// Whether a seek release is waiting now.
bool SeekReleaseWaiting();

// What the user is told when the player cannot play a file, with the
// player's reason (its last error text).
std::string PlayFailedText(const std::string& reason);

}  // namespace tessaro
