// The video of a playback: the video thread (decoding, timestamp choice,
// frame skipping, the filter graph "buffer" -> [VideoFilters] -> "buffersink"
// giving YUV 4:2:0), the two-slot picture queue, and drawing on the play
// thread (the picture fitted into the display area, or the audio waveform).
#pragma once

#include <cstdint>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

struct TPlaybackState;

// Video thread body.
void VideoThread(TPlaybackState& playback);
// -1 when the queue was aborted, 0 when no picture is kept, 1 with a picture
// in Frame and its chosen timestamp (stream time base, AV_NOPTS_VALUE unknown).
int DecodeVideoFrame(TPlaybackState& playback, AVFrame* frame, int64_t& pts);
// A picture that came out of the decoder: counts timestamp faults, chooses
// its time (its own presentation time unless those proved less reliable than
// the packets' decode times) and applies the frame-skip factor. 1 when kept.
int KeepDecodedPicture(TPlaybackState& playback, AVFrame* frame, int64_t& pts);
// Takes the frame's reference. 0, or -1 when the queue was aborted.
int OutputPicture(TPlaybackState& playback, AVFrame* frame, bool hasPts, double pts, int64_t pos);
int QueuePicture(TPlaybackState& playback, AVFrame* frame, double pts, int64_t pos);

// Play thread.
void AllocPicture(TPlaybackState& playback);
int OpenVideoSurface(TPlaybackState& playback, bool forced);
// Redraw shows the picture last shown again instead of the one due.
void DisplayVideo(TPlaybackState& playback, bool redraw = false);
void DisplayPicture(TPlaybackState& playback, bool redraw);
// Before the first picture: makes what showing it takes, for the decoder's size.
void PrepareDisplay(TPlaybackState& playback);
void DisplayWaveform(TPlaybackState& playback);

// Where a picture of PictureWidth x PictureHeight goes in an area of
// AreaWidth x AreaHeight: AspectRatio < 0 fills the area, > 0 forces that
// ratio, 0 keeps the picture's own (SampleAspect, square when unknown).
SDL_Rect PictureRect(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight, float aspectRatio,
                     AVRational sampleAspect);

}  // namespace tessaro
