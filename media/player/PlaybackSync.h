// Clocks, picture timing and the refresh routine of a playback, and the two
// requests the component makes of a running playback (seek, pause toggle).
// The audio clock is the master clock: pictures are timed against the audio.
#pragma once

#include <cstdint>

namespace tessaro {

struct TPlaybackState;
class TPlaybackHost;

constexpr double SyncThreshold = 0.01;
constexpr double NoSyncThreshold = 10.0;
constexpr double FrameSkipGrowth = 1.05;
constexpr double LateDropLimit = 0.5;
constexpr int RefreshInterval_ms = 5;
constexpr int PauseWait_ms = 250;
// The sound waits this long for the first picture at most.
constexpr double FirstPictureWait_s = 5.0;

// Seconds.
double GetAudioClock(const TPlaybackState& playback);
double GetVideoClock(const TPlaybackState& playback);
double GetMasterClock(const TPlaybackState& playback);

// The wall-clock second when a picture of PictureTime is due. Called by the
// video thread under PictureMutex.
double ComputeTargetTime(TPlaybackState& playback, double pictureTime);

// Caller's thread: a request the demuxing thread carries out; dropped while
// another is pending.
void RequestSeek(TPlaybackHost& player, TPlaybackState& playback, int flags, int64_t position, int64_t relative);
// Caller's thread; may wait up to 250 ms twice.
void TogglePause(TPlaybackHost& player, TPlaybackState& playback);

// Body of the refresh thread: asks the play thread for a refresh every 5 ms
// (20 ms while the waveform is shown), at most one pending at a time.
void RefreshThread(TPlaybackState& playback);
// Play thread: Advance for the refresh event, false for redraws.
void RefreshVideo(TPlaybackState& playback, bool advance);

}  // namespace tessaro
