#include "media/player/PlayerEvents.h"

#include <cmath>
#include <cstdlib>

#include "engine/logger/FFLogger.h"
#include "media/player/FFPlayer.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlaybackSync.h"
#include "platform/core/Exceptions.h"

namespace tessaro {

void TPlayerEventRing::Post(const TPlayerEvent& event)
{
    std::lock_guard lock(mutex_);
    if (!pending_.empty() && pending_.back().Kind == event.Kind && !IsFinal(pending_.back())) {
        pending_.back() = event;
    } else {
        pending_.push_back(event);
        if (static_cast<int>(pending_.size()) > MaxPending) {
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (!IsFinal(*it)) {
                    pending_.erase(it);
                    break;
                }
            }
        }
    }
    signal_.SetEvent();
}

TPlayerEvent TPlayerEventRing::Pop()
{
    std::lock_guard lock(mutex_);
    TPlayerEvent event;
    if (!pending_.empty()) {
        event = pending_.front();
        pending_.pop_front();
    }
    if (pending_.empty())
        signal_.ResetEvent();
    return event;
}

int TPlayerEventRing::PendingCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(pending_.size());
}

void TPlayerEventRing::Clear()
{
    std::lock_guard lock(mutex_);
    pending_.clear();
    signal_.ResetEvent();
}

void TPlayThread::Execute()
{
    try {
        player_.SetState(psPlay);
        try {
            player_.EventLoop();
        } catch (const std::exception& e) {
            FFLogger()->Log(&player_, llFatal, std::string("PlayThread Exception: ") + e.what());
            player_.Close(true);
        }
        player_.SetState(psStop);
    } catch (...) {
        player_.PlayFinished.SetEvent();
        throw;
    }
    player_.PlayFinished.SetEvent();
}

void TEventThread::Execute()
{
    while (!Terminated()) {
        TPlayerEvent event;
        bool popped = player_.PopEvent(event);
        if (popped) {
            if (event.Kind == pekQuit)
                break;
            player_.DeliverEvent(event);
            if (event.Kind == pekState && event.State == psStop)
                break;
        }
        player_.WaitForEvent();
    }
    player_.eventThreadFinished_.SetEvent();
}

void TCustomPlayer::SetState(TPlayState state)
{
    state_ = state;
    bool assigned;
    {
        std::lock_guard lock(handlerLock_);
        assigned = static_cast<bool>(OnState);
    }
    if (assigned)
        PostEvent(TPlayerEvent{pekState, state, 0});
    else if (state == psStop)
        PostEvent(TPlayerEvent{pekQuit, state, 0});  // the event thread still ends
}

void TCustomPlayer::PostEvent(const TPlayerEvent& event) { ring_.Post(event); }

bool TCustomPlayer::PopEvent(TPlayerEvent& event)
{
    event = ring_.Pop();
    return event.Kind != pekNone;
}

void TCustomPlayer::DoPosition()
{
    TPositionEvent handler;
    {
        std::lock_guard lock(handlerLock_);
        handler = OnPosition;
    }
    if (handler)
        handler(this, delivery_.PTS);
}

void TCustomPlayer::DoState()
{
    TPlayStateEvent handler;
    {
        std::lock_guard lock(handlerLock_);
        handler = OnState;
    }
    if (handler)
        handler(this, delivery_.State);
}

void TCustomPlayer::DeliverEvent(const TPlayerEvent& event)
{
    delivery_ = event;
    auto deliver = [this] {
        bool wasDelivering = delivering_.exchange(true);
        try {
            if (delivery_.Kind == pekPosition)
                DoPosition();
            else if (delivery_.Kind == pekState)
                DoState();
        } catch (...) {
            delivering_ = wasDelivering;
            throw;
        }
        delivering_ = wasDelivering;
    };
    try {
        if (TriggerEventInMainThread)
            RunInMainThread(deliver);
        else
            deliver();
    } catch (const std::exception& e) {
        FFLogger()->Log(this, llError, e.what());
    }
}

void TCustomPlayer::UpdatePosition(TPlaybackState& playback)
{
    if (playback.IsImage2)
        return;
    // A seek is on its way: the time line shown so far is over.
    if (playback.SeekRequest)
        return;
    int64_t position;
    if (playback.HasVideo() && !playback.LatestSeekPictureShown() && !playback.EndOfFile) {
        // The picture of the latest seek is not shown yet: the video clock
        // still runs on the old time line. The sound's clock tells the new
        // position once it comes from a packet read after the seek.
        if (!playback.HasAudio() || playback.AudioClockSeekGeneration < playback.SeekCount)
            return;
        position = std::llrint(GetAudioClock(playback) * 1000000.0) - playback.StartTime;
    } else if (playback.HasVideo()) {
        position = std::llrint(GetVideoClock(playback) * 1000000.0) - playback.StartTime;
    } else if (playback.HasAudio()) {
        if (playback.AudioClockSeekGeneration < playback.SeekCount) {
            // No sound of the latest seek has played yet (none does while
            // paused): the sound's clock still tells the old time line.
            const int64_t target = playback.SeekTarget_us;
            if (target == AV_NOPTS_VALUE)
                return;
            position = target - playback.StartTime;
        } else {
            position = std::llrint(GetAudioClock(playback) * 1000000.0) - playback.StartTime;
        }
        if (playback.AudioDuration > 0 && position >= playback.AudioDuration && playback.Duration > position)
            position = playback.Duration;
    } else {
        return;
    }
    CurrentPosition = position;

    if (playback.Duration > 0 && position >= playback.Duration) {
        position = playback.Duration;
        if (lastReportedPosition_ != position)
            lastReportedPosition_ = 0;
    }
    int64_t last = lastReportedPosition_;
    if (last == AV_NOPTS_VALUE || std::llabs(position - last) > 10000) {
        lastReportedPosition_ = position;
        bool assigned;
        {
            std::lock_guard lock(handlerLock_);
            assigned = static_cast<bool>(OnPosition);
        }
        if (assigned)
            PostEvent(TPlayerEvent{pekPosition, psPlay, position});
    }

    // With pictures the end of a time line is told once, when its last
    // picture has been shown (the decoder holds many when the reading ends).
    // The seek generation is read before the end: a seek clears the end
    // before it moves the generation on.
    const int generation = playback.SeekCount;
    if (!playback.IsCapture && playback.EndOfFile) {
        if (!playback.HasVideo())
            SetState(psEnd);
        else if (playback.EndReported != generation && playback.AllPicturesShown(generation) &&
                 playback.EndReported.exchange(generation) != generation)
            SetState(psEnd);
    }
}

}  // namespace tessaro
