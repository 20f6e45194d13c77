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
// A picture timer that fell further behind than this starts again from now.
constexpr double TimerCatchUp_s = 0.1;
// How often the refresh looks while something plays with no picture queued.
constexpr int RefreshTick_ms = 10;
// The longest the refresh thread waits for a notice it may have missed.
constexpr int RefreshIdleBound_ms = 100;

// Seconds.
double GetAudioClock(const TPlaybackState& playback);
double GetVideoClock(const TPlaybackState& playback);
double GetMasterClock(const TPlaybackState& playback);

// The wall-clock second when a picture of PictureTime is due. Called by the
// video thread under PictureMutex.
double ComputeTargetTime(TPlaybackState& playback, double pictureTime);

// Caller's thread: a request the demuxing thread carries out; it replaces a
// request not carried out yet.
void RequestSeek(TPlaybackHost& player, TPlaybackState& playback, int flags, int64_t position, int64_t relative);
// Caller's thread; does not wait.
void TogglePause(TPlaybackHost& player, TPlaybackState& playback);

// Body of the refresh thread: asks the play thread for a refresh when the
// next picture is due, every 10 ms while playing with none queued (20 ms
// while the waveform is shown), and once on a notice while paused; at most
// one pending at a time.
void RefreshThread(TPlaybackState& playback);
// Play thread: Advance for the refresh event, false for redraws.
void RefreshVideo(TPlaybackState& playback, bool advance);

}  // namespace tessaro
