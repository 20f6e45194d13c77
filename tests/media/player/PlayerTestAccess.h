// Tests drive the playback side of the player directly.
#pragma once

#include <cmath>
#include <cstdint>

#include "media/player/FFPlayer.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlaybackSync.h"

namespace tessaro {

struct TPlayerTestAccess {
    static TPlaybackHost& Host(TCustomPlayer& player) { return player; }
    static TPlayerEventRing& Ring(TCustomPlayer& player) { return player.ring_; }
    // The sound's clock (µs from the file's start) once it comes from a
    // packet read after the latest seek; -1 before, or without a playback.
    static int64_t SoundClockAfterSeek(TCustomPlayer& player)
    {
        std::shared_ptr<TPlaybackState> playback = player.CurrentPlayback();
        if (!playback || playback->SeekCount == 0 || playback->AudioClockSeekGeneration < playback->SeekCount)
            return -1;
        return std::llrint(GetAudioClock(*playback) * 1000000.0) - playback->StartTime;
    }
    // The time of the picture on the screen (µs from the file's start); -1
    // before the first one or without a playback.
    static int64_t ShownPictureTime(TCustomPlayer& player)
    {
        std::shared_ptr<TPlaybackState> playback = player.CurrentPlayback();
        std::lock_guard lock(player.shownLock_);
        if (!playback || !player.shownFrame_ || player.shownFrame_->data[0] == nullptr)
            return -1;
        return std::llrint(player.shownPts_ * 1000000.0) - playback->StartTime;
    }
    // The waveform is shown and its samples hold sound.
    static bool WaveformHasSound(TCustomPlayer& player)
    {
        std::shared_ptr<TPlaybackState> playback = player.CurrentPlayback();
        if (!playback || playback->ShowMode != 1)
            return false;
        for (int16_t sample : playback->SampleArray)
            if (sample != 0)
                return true;
        return false;
    }
};

}  // namespace tessaro
