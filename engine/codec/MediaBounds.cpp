/*
 * Checks claimed picture sizes and sample rates against the bounds declared in MediaBounds.h,
 * builds the refusal messages, and clamps device rates. TStreamAnalysisOptions owns one dictionary
 * per stream, each carrying max_pixels, and frees them all when destroyed.
 */
#include "engine/codec/MediaBounds.h"

#include <algorithm>

#include "platform/core/Format.h"

namespace tessaro {

bool PictureSizeTooLarge(int64_t width, int64_t height)
{
    // The side checks come first, so the product is taken only when both sides are at most 16384
    // and cannot overflow. 9000 x 9000 passes both side checks but is refused by area.
    return width > MaxPictureSide || height > MaxPictureSide || width * height > MaxPicturePixels;
}

std::string PictureSizeRefusal(int64_t width, int64_t height)
{
    return Format("the picture's size %dx%d is past the largest this program takes (%d pixels, %d on a side)",
                  width, height, MaxPicturePixels, MaxPictureSide);
}

void LimitDecodedPictures(AVCodecContext* decoder)
{
    if (decoder != nullptr)
        decoder->max_pixels = MaxPicturePixels;
}

bool SampleRateConvertible(int64_t rate) { return rate >= MinConvertedSampleRate && rate <= MaxSoundSampleRate; }

bool SampleRatePlayable(int64_t rate) { return rate >= 1 && rate <= MaxSoundSampleRate; }

std::string SampleRateRefusal(int64_t rate, bool playing)
{
    return Format("the sound claims a rate of %d Hz, outside what can be %s (%d to %d Hz)", rate,
                  playing ? "played" : "converted", playing ? 1 : MinConvertedSampleRate, MaxSoundSampleRate);
}

// 44100 stays 44100; 4000 opens at 8000 and 384000 at 192000.
int DeviceSampleRate(int rate) { return std::clamp(rate, MinDeviceSampleRate, MaxDeviceSampleRate); }

TStreamAnalysisOptions::TStreamAnalysisOptions(const AVFormatContext* context)
    : dictionaries_(context != nullptr ? context->nb_streams : 0, nullptr)
{
    const std::string bound = std::to_string(MaxPicturePixels);
    // Each slot starts null, and av_dict_set makes its dictionary; a null or streamless context
    // leaves the vector empty, so Get() answers null.
    for (AVDictionary*& options : dictionaries_)
        ff::av_dict_set(&options, "max_pixels", bound.c_str(), 0);
}

TStreamAnalysisOptions::~TStreamAnalysisOptions()
{
    for (AVDictionary*& options : dictionaries_)
        ff::av_dict_free(&options);
}

}  // namespace tessaro
