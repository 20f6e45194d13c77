#include "media/player/PlaybackSync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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
    int bytesPerSecond = playback.AudioSampleRate * 2 * playback.AudioChannels;
    int pending = playback.AudioBufSize - playback.AudioBufIndex;
    if (bytesPerSecond != 0)
        clock -= static_cast<double>(pending) / bytesPerSecond;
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
    if (playback.FrameLastPts == static_cast<double>(AV_NOPTS_VALUE))
        playback.FrameTimer = NowSeconds();
    double delay = pictureTime - playback.FrameLastPts;
    if (delay <= 0 || delay >= NoSyncThreshold)
        delay = playback.FrameLastDelay;
    else
        playback.FrameLastDelay = delay;
    playback.FrameLastPts = pictureTime;

    // Until the sound has started its clock stands still.
    if (playback.HasAudio() && playback.AudioStarted) {
        double diff = GetVideoClock(playback) - GetMasterClock(playback);
        double threshold = std::max(SyncThreshold, delay);
        if (std::fabs(diff) < NoSyncThreshold) {
            if (diff <= -threshold)
                delay = 0;  // late: show at once
            else if (diff >= threshold)
                delay = 2 * delay;  // early: wait twice as long
        }
    }
    playback.FrameTimer += delay;
    return playback.FrameTimer;
}

void RequestSeek(TPlaybackHost& player, TPlaybackState& playback, int flags, int64_t position, int64_t relative)
{
    if (playback.SeekRequest)
        return;
    playback.SeekWhilePaused = playback.Paused.load();
    playback.SeekPos = position;
    playback.SeekRel = relative;
    playback.SeekFlags = flags & 0x0F;
    player.SeekDone.ResetEvent();
    playback.SeekRequest = 1;
}

void TogglePause(TPlaybackHost& player, TPlaybackState& playback)
{
    if (player.SeekDone.WaitFor(PauseWait_ms) == TWaitResult::wrTimeout)
        player.SeekDone.SetEvent();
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
        if (playback.HasVideo()) {
            if (player.PictureQueued.WaitFor(PauseWait_ms) == TWaitResult::wrTimeout)
                player.PictureQueued.SetEvent();
            if (!player.IsCurrent(&playback))
                return;
        }
        playback.Paused = 1;
    }
}

void RefreshThread(TPlaybackState& playback)
{
    while (!playback.AbortRequest) {
        if (playback.RefreshPending != 1) {
            playback.RefreshPending = 1;
            if (!playback.Owner->PushPlayerEvent(evRefresh))
                playback.RefreshPending = 0;
        }
        int interval = playback.HasAudio() && playback.ShowMode == 1
                           ? playback.Owner->Settings().WaveformRefresh_ms
                           : RefreshInterval_ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(interval));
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

    // A video path that shows nothing (no decodable picture) does not keep
    // the sound waiting.
    if (!playback.AudioStarted && playback.HasAudio() && NowSeconds() - playback.OpenedAt > FirstPictureWait_s)
        StartAudio(playback);

    if (!advance) {
        // A redraw shows the picture last shown; the queue is left as it is.
        DisplayVideo(playback, true);
        player.UpdatePosition(playback);
        return;
    }
    bool dropped = false;
    bool stale = false;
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

        double nextTarget = count < 2 ? target + playback.VideoClock - slot.Pts : queuedTarget;
        if (playback.DropStale)
            stale = true;
        bool keep = (now <= nextTarget || playback.IsCapture || !player.Settings().FrameDrop) && !stale;
        if (!keep) {
            ScaleSkipFrames(playback.SkipFrames, static_cast<float>(FrameSkipGrowth), 0);
            keep = count < 2 && now <= nextTarget + LateDropLimit && !stale;
        }
        if (keep)
            break;
        ReleasePicture(playback);
        dropped = true;
    }

    if (playback.HasSubtitle())
        ExpireSubtitles(playback);

    DisplayVideo(playback);
    StartAudio(playback);
    playback.ShownSeekGeneration = playback.Pictures[playback.PictureRead].SeekGeneration;
    if (advance)
        ReleasePicture(playback);
    if (!dropped)
        player.UpdatePosition(playback);
}

}  // namespace tessaro
