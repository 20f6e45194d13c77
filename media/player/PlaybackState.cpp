#include "media/player/PlaybackState.h"

#include <algorithm>

#include "media/player/SubtitlePath.h"

namespace tessaro {

TPlaybackState::TPlaybackState()
    : AudioSilence(SilenceBlockBytes, 0), SampleArray(SampleArraySize, 0)
{
}

TPlaybackState::~TPlaybackState()
{
    for (TSubtitleSlot& slot : SubtitleSlots)
        FreeSubtitleSlot(slot);
    if (ff::av_channel_layout_uninit)
        ff::av_channel_layout_uninit(&AudioSrcLayout);
}

void ScaleSkipFrames(std::atomic<float>& value, float factor, float lowest)
{
    float current = value.load();
    float wanted;
    do {
        wanted = std::max(current * factor, lowest);
    } while (!value.compare_exchange_weak(current, wanted));
}

double NowSeconds() { return ff::av_gettime() / 1000000.0; }

}  // namespace tessaro
