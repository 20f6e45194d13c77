/*
 * Builds and frees the shared record of one playback, and answers from its atomic seek counters
 * whether a seek's picture is still due. The constructor ties all three packet queues to
 * DemuxWake.
 */
#include "media/player/PlaybackState.h"

#include <algorithm>

#include "media/player/SubtitlePath.h"

namespace tessaro {

TPlaybackState::TPlaybackState()
    : AudioSilence(SilenceBlockBytes, 0), SampleArray(SampleArraySize, 0)
{
    // A packet taken out makes room for the demuxing thread.
    AudioQueue.SetTakenNotice(&DemuxWake);
    VideoQueue.SetTakenNotice(&DemuxWake);
    SubtitleQueue.SetTakenNotice(&DemuxWake);
}

TPlaybackState::~TPlaybackState()
{
    for (TSubtitleSlot& slot : SubtitleSlots)
        FreeSubtitleSlot(slot);
    if (ff::av_channel_layout_uninit)
        ff::av_channel_layout_uninit(&AudioSrcLayout);
}

bool TPlaybackState::SeekPictureComing() const
{
    if (!HasVideo() || LatestSeekPictureShown() || PicturesEnded || EndOfFile || NoPictureGeneration >= SeekCount)
        return false;
    // When the demuxer is waiting for room and the video queue is empty, nothing feeds the decoder
    // toward that picture.
    return !(DemuxWaitingForRoom && VideoQueue.Count() == 0);
}

bool TPlaybackState::AllPicturesShown(int generation)
{
    if (PicturesEnded)
        return true;
    if (DrainedGeneration != generation)
        return false;
    std::lock_guard lock(PictureMutex);
    return PictureCount == 0;
}

void TPlaybackState::NotifyAll()
{
    DemuxWake.Notify();
    RefreshWake.Notify();
    RefreshHandled.Notify();
    PauseWake.Notify();
    OpenWake.Notify();
}

void ScaleSkipFrames(std::atomic<float>& value, float factor, float lowest)
{
    float current = value.load();
    float wanted;
    do {
        // A failed exchange reloads current, so a concurrent change is scaled again. For example,
        // 2.0 times 0.5 with a lowest of 1 gives 1.0.
        wanted = std::max(current * factor, lowest);
    } while (!value.compare_exchange_weak(current, wanted));
}

double NowSeconds() { return ff::av_gettime() / 1000000.0; }

}  // namespace tessaro
