// The audio of a playback: the SDL audio device, the callback that fills each
// of its buffers on SDL's audio thread, and decoding into interleaved signed
// 16-bit samples (1 or 2 channels, more are downmixed) with swresample.
// The audio clock, which times the whole playback, advances here.
#pragma once

#include <cstdint>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

struct TPlaybackState;

// SDL's audio thread; Userdata is the playback.
void SDLCALL AudioCallback(void* userdata, Uint8* stream, int len);
// Bytes of samples now in AudioBuf, or -1 when there is nothing to play now.
int DecodeAudioFrame(TPlaybackState& playback, double& pts);
// Copies Size bytes of samples into the waveform's ring.
void UpdateSampleBuffer(TPlaybackState& playback, const int16_t* samples, int size);
int AudioBytesPending(const TPlaybackState& playback);
// After a seek, until the picture at its target is shown (or none comes):
// the sound plays silence and keeps its packets.
bool SoundWaitsForSeekPicture(const TPlaybackState& playback);

// Opens the device for the playback's audio decoder: at AudioSampleRate (the
// decoder's rate, held within what devices take: a buffer lasts at most an
// eighth of a second), signed 16-bit in the machine's order, 1 or 2
// channels, 1024 frames per buffer.
// False with SDL's error text in SDL_GetError.
bool OpenAudioDevice(TPlaybackState& playback);
// Where no device opens (none on the machine, or SDL's audio did not start):
// the callback runs on a timer of the player's own at the device's pace, so
// the sound's clock runs in real time and the waveform shows; nothing is heard.
void OpenTimerDevice(TPlaybackState& playback);
// The device opens paused: a threaded video decoder takes a while to fill
// its delay, and sound started at once would run ahead of the first picture.
// Starts it (once; any thread); nothing when it is closed.
void StartAudio(TPlaybackState& playback);
// Closes the device or ends the timer (demuxing thread, when the stream closes).
void CloseAudioDevice(TPlaybackState& playback);

}  // namespace tessaro
