// The sizes and rates past which a file's header is taken to lie. Decoders
// are told the picture bound before anything is allocated for a picture; a
// stream that claims more is refused with a message, by the probe, the player
// and the converter alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

// Every real size fits: 8K (7680 x 4320) and its 4:3 shape (7680 x 5760),
// DCI 8K (8192 x 4320), square 8K of 360-degree video (8192 x 8192) and their
// portrait turns. The decoders' max_pixels takes the area; a side past
// 16384 is refused from the stream's parameters.
inline constexpr int64_t MaxPicturePixels = int64_t{8192} * 8192;
inline constexpr int MaxPictureSide = 16384;

// A size past the bound; an unknown (zero) size is not.
bool PictureSizeTooLarge(int64_t width, int64_t height);
// "the picture's size 13573x8193 is past the largest this program takes (...)"
std::string PictureSizeRefusal(int64_t width, int64_t height);
// Sets the decoder's bound before it is opened, so a picture that a key
// frame makes larger mid-stream is refused before its buffers exist.
void LimitDecodedPictures(AVCodecContext* decoder);

// Sound: what a stream may claim. Converting a second of a stream at
// MinConvertedSampleRate makes at most a few hundred times as much sound at
// the output's rate; lower claims are refused there. Playing any claim is real
// time, so the player takes any rate up to MaxSoundSampleRate (DSD512 read
// as PCM is 2822400 Hz) and opens its device within what devices take.
inline constexpr int MinConvertedSampleRate = 1000;
inline constexpr int MaxSoundSampleRate = 3072000;
inline constexpr int MinDeviceSampleRate = 8000;
inline constexpr int MaxDeviceSampleRate = 192000;

bool SampleRateConvertible(int64_t rate);
bool SampleRatePlayable(int64_t rate);
// "the sound claims a rate of 1 Hz, outside what can be converted (1000 to 3072000 Hz)"
std::string SampleRateRefusal(int64_t rate, bool playing);
// The rate the sound device opens at for a stream of Rate: the stream's own
// where devices take it, else the nearest they do.
int DeviceSampleRate(int rate);

// Options for avformat_find_stream_info: one dictionary per stream of the
// context, each telling the decoders it opens the picture bound.
class TStreamAnalysisOptions {
public:
    explicit TStreamAnalysisOptions(const AVFormatContext* context);
    ~TStreamAnalysisOptions();
    TStreamAnalysisOptions(const TStreamAnalysisOptions&) = delete;
    TStreamAnalysisOptions& operator=(const TStreamAnalysisOptions&) = delete;
    AVDictionary** Get() { return dictionaries_.empty() ? nullptr : dictionaries_.data(); }

private:
    std::vector<AVDictionary*> dictionaries_;
};

}  // namespace tessaro
