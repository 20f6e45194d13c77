#include "media/player/PlaybackSync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "media/player/AudioPath.h"
#include "media/player/PlaybackHost.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlayerEventLoop.h"
#include "media/player/SubtitlePath.h"
#include "media/player/VideoDisplay.h"
#include "media/player/VideoPath.h"

namespace tessaro {

double GetAudioClock(const TPlaybackState& playback)
{
    double clock = playback.AudioClock;
    // In floating point: a rate an int holds, times the bytes of a frame, need not fit one.
    const double bytesPerSecond = static_cast<double>(playback.AudioSampleRate) * 2 * playback.AudioChannels;
    int pending = playback.AudioBufSize - playback.AudioBufIndex;
    if (bytesPerSecond != 0)
        clock -= pending / bytesPerSecond;
    return clock;
}

double GetVideoClock(const TPlaybackState& playback)
{
    if (playback.Paused)
        return playback.VideoCurrentPts;
    double drift = playback.VideoCurrentPtsDrift;
    if (drift != 0)
        return drift + NowSeconds();
    return playback.StartTime / 1000000.0;
}

double GetMasterClock(const TPlaybackState& playback)
{
    return playback.HasAudio() ? GetAudioClock(playback) : GetVideoClock(playback);
}

double ComputeTargetTime(TPlaybackState& playback, double pictureTime)
{
    // The first picture after an Open or a seek is due when it is queued, not
    // when the decoder was flushed: decoding it may take longer than the
    // late-picture limit, and a playback opened paused has only this one.
    const double now = NowSeconds();
    if (playback.FrameLastPts == static_cast<double>(AV_NOPTS_VALUE))
        playback.FrameTimer = now;
    double delay = pictureTime - playback.FrameLastPts;
    if (delay <= 0 || delay >= NoSyncThreshold)
        delay = playback.FrameLastDelay;
    else
        playback.FrameLastDelay = delay;
    playback.FrameLastPts = pictureTime;

    // Until the sound has started its clock stands still; until it plays
    // the sound of this picture's seek it tells the time line before the
    // seek, which would have the pictures race (or crawl) toward it.
    if (playback.HasAudio() && playback.AudioStarted &&
        playback.AudioClockSeekGeneration == playback.VideoFlushGeneration) {
        double diff = GetVideoClock(playback) - GetMasterClock(playback);
        double threshold = std::max(SyncThreshold, delay);
        if (std::fabs(diff) < NoSyncThreshold) {
            if (diff <= -threshold)
                delay = 0;  // late: show at once
            else if (diff >= threshold)
                delay = 2 * delay;  // early: wait twice as long
        }
    }
    // A video that fell behind starts its timer again from now: the
    // pictures that follow are due one by one, not all at once.
    if (playback.FrameTimer < now - TimerCatchUp_s)
        playback.FrameTimer = now;
    playback.FrameTimer += delay;
    return playback.FrameTimer;
}

void RequestSeek(TPlaybackHost& player, TPlaybackState& playback, int flags, int64_t position, int64_t relative)
{
    {
        // The latest request replaces one that is not carried out yet.
        std::lock_guard lock(playback.SeekLock);
        playback.SeekPos = position;
        playback.SeekRel = relative;
        playback.SeekFlags = flags & 0x0F;
        player.SeekDone.ResetEvent();
        playback.SeekRequest = 1;
    }
    playback.DemuxWake.Notify();
}

void TogglePause(TPlaybackHost& player, TPlaybackState& playback)
{
    if (!player.IsCurrent(&playback))
        return;
    if (playback.Paused) {
        double now = NowSeconds();
        {
            std::lock_guard lock(playback.PictureMutex);
            playback.FrameTimer += now + playback.VideoCurrentPtsDrift - playback.VideoCurrentPts;
        }
        // A demuxer that really paused (a live source) went on meanwhile.
        if (playback.ReadPauseResult != AVERROR(ENOSYS))
            playback.VideoCurrentPts = playback.VideoCurrentPtsDrift + now;
        playback.VideoCurrentPtsDrift = playback.VideoCurrentPts - now;
        playback.Paused = 0;
    } else {
        // The video still decodes on to the picture of a seek under way,
        // and to the first picture of the file: the pause holds what follows.
        playback.Paused = 1;
    }
    playback.PauseWake.Notify();
    playback.DemuxWake.Notify();
    playback.RefreshWake.Notify();
}

namespace {

// When the refresh thread asks for the next refresh (seconds from now): when
// the next picture is due, a tick after the last refresh while something
// plays without a picture queued (positions, the waveform), and otherwise
// only when notified (none).
std::optional<double> NextRefreshIn_s(TPlaybackState& playback, double lastRefresh)
{
    const double now = NowSeconds();
    if (!playback.HasVideo() || playback.ShowMode == 1) {
        if (playback.Paused)
            return std::nullopt;
        const int tick_ms = playback.HasAudio() && playback.ShowMode == 1
                                ? playback.Owner->Settings().WaveformRefresh_ms
                                : RefreshTick_ms;
        return lastRefresh + tick_ms / 1000.0 - now;
    }
    double target = 0;
    int count = 0;
    {
        std::lock_guard lock(playback.PictureMutex);
        count = playback.PictureCount;
        target = playback.Pictures[playback.PictureRead].TargetClock;
    }
    if (count > 0)
        return target - now;
    if (playback.Paused)
        return std::nullopt;
    return lastRefresh + RefreshTick_ms / 1000.0 - now;
}

}  // namespace

void RefreshThread(TPlaybackState& playback)
{
    using namespace std::chrono;
    double lastRefresh = 0;
    // The notices the last refresh asked for has seen: one that came later
    // (also before this thread started) wants a refresh of its own.
    uint64_t covered = 0;
    while (!playback.AbortRequest) {
        // Read before looking: a notice from now on ends the wait below.
        const uint64_t seen = playback.RefreshWake.Serial();
        const uint64_t handled = playback.RefreshHandled.Serial();
        if (playback.RefreshPending == 1) {
            // The bound covers a refresh the play thread never got (SDL ending).
            playback.RefreshHandled.WaitForNotice(handled, milliseconds(RefreshIdleBound_ms));
            continue;
        }
        // Paused with nothing queued, only a notice (a seek, the end of the
        // file) wants a refresh.
        const std::optional<double> due = NextRefreshIn_s(playback, lastRefresh);
        if ((due && *due <= 0) || (!due && seen != covered)) {
            covered = seen;
            lastRefresh = NowSeconds();
            playback.RefreshPending = 1;
            if (!playback.Owner->PushPlayerEvent(evRefresh))
                playback.RefreshPending = 0;
            continue;
        }
        playback.RefreshWake.WaitForNotice(
            seen, due ? ceil<milliseconds>(duration<double>(*due)) : milliseconds(RefreshIdleBound_ms));
    }
}

namespace {

void ReleasePicture(TPlaybackState& playback)
{
    playback.PictureRead = (playback.PictureRead + 1) % PictureSlotCount;
    {
        std::lock_guard lock(playback.PictureMutex);
        --playback.PictureCount;
    }
    playback.PictureCond.notify_all();
}

void ExpireSubtitles(TPlaybackState& playback)
{
    if (playback.SubtitleStreamChanged) {
        {
            std::lock_guard lock(playback.SubtitleMutex);
            while (playback.SubtitleCount > 0) {
                FreeSubtitleSlot(playback.SubtitleSlots[playback.SubtitleRead]);
                playback.SubtitleRead = (playback.SubtitleRead + 1) % SubtitleSlotCount;
                --playback.SubtitleCount;
            }
            playback.SubtitleStreamChanged = 0;
        }
        playback.SubtitleCond.notify_all();
        return;
    }
    int count;
    {
        std::lock_guard lock(playback.SubtitleMutex);
        count = playback.SubtitleCount;
    }
    if (count == 0)
        return;
    TSubtitleSlot& first = playback.SubtitleSlots[playback.SubtitleRead];
    const TSubtitleSlot* second =
        count > 1 ? &playback.SubtitleSlots[(playback.SubtitleRead + 1) % SubtitleSlotCount] : nullptr;
    double shown = playback.VideoCurrentPts;
    bool expired = first.Pts + first.Sub.end_display_time / 1000.0 < shown ||
                   (second != nullptr && second->Pts + second->Sub.start_display_time / 1000.0 < shown);
    if (!expired)
        return;
    FreeSubtitleSlot(first);
    playback.SubtitleRead = (playback.SubtitleRead + 1) % SubtitleSlotCount;
    {
        std::lock_guard lock(playback.SubtitleMutex);
        --playback.SubtitleCount;
    }
    playback.SubtitleCond.notify_all();
}

}  // namespace

void RefreshVideo(TPlaybackState& playback, bool advance)
{
    TPlaybackHost& player = *playback.Owner;
    if (!playback.HasVideo()) {
        if (playback.HasAudio()) {
            DisplayVideo(playback);
            player.UpdatePosition(playback);
        }
        return;
    }

    if (!advance) {
        // A redraw shows the picture last shown; the queue is left as it is.
        DisplayVideo(playback, true);
        player.UpdatePosition(playback);
        return;
    }
    bool dropped = false;
    for (;;) {
        int count;
        double target, queuedTarget;  // a seek's flush resets them on the video thread
        {
            std::lock_guard lock(playback.PictureMutex);
            count = playback.PictureCount;
            target = playback.Pictures[playback.PictureRead].TargetClock;
            queuedTarget = playback.Pictures[(playback.PictureRead + 1) % PictureSlotCount].TargetClock;
        }
        if (count == 0) {
            if (!dropped)
                player.UpdatePosition(playback);
            return;
        }
        double now = NowSeconds();
        TPictureSlot& slot = playback.Pictures[playback.PictureRead];
        if (now < target)
            return;
        playback.VideoCurrentPts = slot.Pts;
        playback.VideoCurrentPtsDrift = slot.Pts - now;
        playback.VideoCurrentPos = slot.Pos;

        // A late picture still shows unless the next one is due as well: a
        // video that cannot keep up shows what it manages to decode.
        const bool stale = playback.DropStale;
        bool keep = (count < 2 || now <= queuedTarget || playback.IsCapture || !player.Settings().FrameDrop) &&
                    !stale;
        if (keep)
            break;
        if (!stale)
            ScaleSkipFrames(playback.SkipFrames, static_cast<float>(FrameSkipGrowth), 0);
        ReleasePicture(playback);
        dropped = true;
    }

    if (playback.HasSubtitle())
        ExpireSubtitles(playback);

    DisplayVideo(playback);
    StartAudio(playback);
    const int generation = playback.Pictures[playback.PictureRead].SeekGeneration;
    if (playback.ShownSeekGeneration.exchange(generation) != generation) {
        // A seek waiting for this one's picture may go now.
        playback.DemuxWake.Notify();
    }
    ReleasePicture(playback);
    if (!dropped)
        player.UpdatePosition(playback);
}

}  // namespace tessaro
