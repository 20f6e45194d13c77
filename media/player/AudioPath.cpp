#include "media/player/AudioPath.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/codec/MediaBounds.h"
#include "engine/codec/TimeStamps.h"
#include "media/player/PlaybackHost.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlaybackSync.h"
#include "platform/core/Format.h"

namespace tessaro {
namespace {

constexpr int DeviceBufferFrames = 1024;
// The most one conversion hands the device, in frames: a stream far below the
// device's rate makes thousands of frames of each of its own.
constexpr int ConvertedPieceFrames = 16384;

// A new converter for the frame's format, layout and rate. False when none
// can be made.
bool PrepareConverter(TPlaybackState& playback, AVFrame* frame)
{
    if (playback.ReformatContext && playback.AudioSrcFormat == frame->format &&
        playback.AudioSrcRate == frame->sample_rate &&
        ff::av_channel_layout_compare(&playback.AudioSrcLayout, &frame->ch_layout) == 0)
        return true;
    playback.ReformatContext.reset();
    playback.AudioConverterHoldsMore = false;
    // The resampler cannot take a rate past this (nor would it be sound).
    if (!SampleRatePlayable(frame->sample_rate))
        return false;
    AVChannelLayout outLayout{};
    ff::av_channel_layout_default(&outLayout, playback.AudioChannels);
    SwrContextPtr context = AllocResampler(&outLayout, AV_SAMPLE_FMT_S16, playback.AudioSampleRate, &frame->ch_layout,
                                           static_cast<AVSampleFormat>(frame->format), frame->sample_rate);
    ff::av_channel_layout_uninit(&outLayout);
    if (!context || ff::swr_init(context.get()) < 0)
        return false;
    playback.ReformatContext = std::move(context);
    playback.AudioSrcFormat = frame->format;
    playback.AudioSrcRate = frame->sample_rate;
    ff::av_channel_layout_uninit(&playback.AudioSrcLayout);
    ff::av_channel_layout_copy(&playback.AudioSrcLayout, &frame->ch_layout);
    return true;
}

// Converts the frame into AudioBuf2, at most ConvertedPieceFrames of it; the
// rest waits in the converter. Without a frame, converts what it holds. The
// byte count, or -1.
int ConvertFrame(TPlaybackState& playback, AVFrame* frame)
{
    TPlaybackHost& player = *playback.Owner;
    const int channels = playback.AudioChannels;
    if (frame != nullptr && frame->format == AV_SAMPLE_FMT_S16 && frame->ch_layout.nb_channels == channels &&
        frame->sample_rate == playback.AudioSampleRate) {
        int bytes = frame->nb_samples * channels * 2;
        playback.AudioBuf2.resize(bytes);
        std::memcpy(playback.AudioBuf2.data(), frame->data[0], bytes);
        return bytes;
    }
    if (frame != nullptr && !PrepareConverter(playback, frame)) {
        const char* from = ff::av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format));
        player.ReportError(Format("Cannot convert %s sample format to %s sample format", from ? from : "none",
                                  ff::av_get_sample_fmt_name(AV_SAMPLE_FMT_S16)),
                           false);
        return -1;
    }
    SwrContext* converter = playback.ReformatContext.get();
    playback.AudioConverterHoldsMore = false;
    if (converter == nullptr)
        return 0;
    const int inSamples = frame != nullptr ? frame->nb_samples : 0;
    int capacity = ff::swr_get_out_samples(converter, inSamples);
    if (capacity < 0 || capacity > ConvertedPieceFrames)
        capacity = ConvertedPieceFrames;
    if (capacity <= 0)
        return 0;
    playback.AudioBuf2.resize(static_cast<size_t>(capacity) * channels * 2);
    uint8_t* out = playback.AudioBuf2.data();
    // Samples given with a count of 0: the converter hands on what it holds
    // (no samples at all would end the stream).
    const std::vector<const uint8_t*> none(std::max(playback.AudioSrcLayout.nb_channels, 1),
                                           playback.AudioSilence.data());
    const uint8_t** in = frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data)
                                          : const_cast<const uint8_t**>(none.data());
    int converted = ff::swr_convert(converter, &out, capacity, in, inSamples);
    if (converted < 0) {
        player.ReportError("av_audio_convert() failed", false);
        return -1;
    }
    playback.AudioConverterHoldsMore = converted == capacity;
    return converted * channels * 2;
}

}  // namespace

int AudioBytesPending(const TPlaybackState& playback) { return playback.AudioBufSize - playback.AudioBufIndex; }

bool SoundWaitsForSeekPicture(const TPlaybackState& playback) { return playback.SeekPictureComing(); }

void SDLCALL AudioCallback(void* userdata, Uint8* stream, int len)
{
    TPlaybackState& playback = *static_cast<TPlaybackState*>(userdata);
    TPlaybackHost& player = *playback.Owner;
    player.LastAudioCallbackTime = ff::av_gettime();
    // SDL2 hands the buffer over unfilled.
    std::memset(stream, 0, len);
    while (len > 0) {
        if (playback.AudioBufIndex >= playback.AudioBufSize) {
            double pts = 0;
            int size = DecodeAudioFrame(playback, pts);
            if (playback.AudioQueue.Aborted())
                return;
            if (size < 0) {
                playback.AudioBuf = playback.AudioSilence.data();
                playback.AudioBufSize = SilenceBlockBytes;
            } else {
                if (playback.ShowMode != 0)
                    UpdateSampleBuffer(playback, reinterpret_cast<const int16_t*>(playback.AudioBuf), size);
                playback.AudioBufSize = size;
            }
            playback.AudioBufIndex = 0;
        }
        int n = std::min(len, playback.AudioBufSize - playback.AudioBufIndex);
        // The buffer is silence already: muting writes nothing more.
        if (!player.Muted())
            ff::SDL_MixAudioFormat(stream, playback.AudioBuf + playback.AudioBufIndex, AUDIO_S16SYS, n,
                                   player.Volume());
        len -= n;
        stream += n;
        playback.AudioBufIndex += n;
    }
}

int DecodeAudioFrame(TPlaybackState& playback, double& pts)
{
    TPlaybackHost& player = *playback.Owner;
    AVCodecContext* decoder = playback.AudioDecoder.get();
    AVFrame* frame = playback.AudioFrame.get();
    AVPacket* packet = playback.AudioPacket.get();
    // After a seek the video decodes from a key frame up to the target; the
    // sound there waits for its picture instead of running ahead of it.
    if (SoundWaitsForSeekPicture(playback))
        return -1;
    // A block of converted samples is handed out; the clock runs on by its length.
    auto handOut = [&](int size) {
        playback.AudioBuf = playback.AudioBuf2.data();
        pts = playback.AudioClock;
        playback.AudioClock = playback.AudioClock + static_cast<double>(size) / (2.0 * playback.AudioChannels *
                                                                                 playback.AudioSampleRate);
        return size;
    };
    for (;;) {
        // The rest of the last frame comes first.
        if (playback.AudioConverterHoldsMore) {
            int size = ConvertFrame(playback, nullptr);
            if (size > 0)
                return handOut(size);
        }
        for (;;) {
            int result = ff::avcodec_receive_frame(decoder, frame);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                break;
            if (result < 0) {
                player.Log(llInfo, "avcodec_decode_audio2() failed");
                break;
            }
            int size = ConvertFrame(playback, frame);
            int64_t framePts = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
            ff::av_frame_unref(frame);
            if (size <= 0)
                continue;
            if (framePts != AV_NOPTS_VALUE) {
                playback.AudioClock = ToSeconds(framePts, playback.AudioStream->time_base);
                playback.AudioClockSeekGeneration = playback.AudioFlushGeneration;
            }
            return handOut(size);
        }
        if (playback.Paused || playback.AudioQueue.Aborted())
            return -1;
        if (playback.AudioQueue.Get(packet, false) <= 0)
            return -1;
        if (IsFlushPacket(packet)) {
            ff::avcodec_flush_buffers(decoder);
            // What the converter still held belongs before the seek.
            playback.ReformatContext.reset();
            playback.AudioConverterHoldsMore = false;
            playback.AudioFlushGeneration = FlushGeneration(packet);
            ff::av_packet_unref(packet);
            continue;
        }
        int result = ff::avcodec_send_packet(decoder, packet);
        ff::av_packet_unref(packet);
        if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF)
            player.Log(llInfo, "avcodec_decode_audio2() failed");
    }
}

void UpdateSampleBuffer(TPlaybackState& playback, const int16_t* samples, int size)
{
    int count = size / 2;
    int index = playback.SampleIndex;
    while (count > 0) {
        int n = std::min(count, SampleArraySize - index);
        std::memcpy(playback.SampleArray.data() + index, samples, static_cast<size_t>(n) * 2);
        samples += n;
        index += n;
        if (index >= SampleArraySize)
            index = 0;
        count -= n;
    }
    playback.SampleIndex = index;
}

bool OpenAudioDevice(TPlaybackState& playback)
{
    SDL_AudioSpec wanted{};
    wanted.freq = playback.AudioSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(playback.AudioChannels.load());
    wanted.silence = 0;
    wanted.samples = DeviceBufferFrames;
    wanted.callback = AudioCallback;
    wanted.userdata = &playback;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to the device's own format itself.
    std::lock_guard lock(playback.AudioDeviceLock);
    playback.AudioDevice = ff::SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    return playback.AudioDevice != 0;
}

namespace {

// Calls the callback for one device buffer each period, on the wall clock.
void RunTimerDevice(TPlaybackState& playback, AVMemoryPtr<Uint8> buffer, int bytes)
{
    const int rate = std::max(1, playback.AudioSampleRate.load());
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(DeviceBufferFrames) / rate));
    auto due = std::chrono::steady_clock::now();
    std::unique_lock lock(playback.TimerDeviceMutex);
    while (!playback.TimerDeviceStop) {
        lock.unlock();
        AudioCallback(&playback, buffer.get(), bytes);
        lock.lock();
        due += period;
        // A machine that fell behind does not make up for it in a burst.
        const auto now = std::chrono::steady_clock::now();
        if (due < now - period)
            due = now;
        playback.TimerDeviceCond.wait_until(lock, due, [&] { return playback.TimerDeviceStop.load(); });
    }
}

}  // namespace

void OpenTimerDevice(TPlaybackState& playback)
{
    std::lock_guard lock(playback.AudioDeviceLock);
    playback.TimerDevice = true;
}

void StartAudio(TPlaybackState& playback)
{
    if (playback.AudioStarted)
        return;
    const char* failure = nullptr;
    {
        std::lock_guard lock(playback.AudioDeviceLock);
        if (playback.AudioStarted)
            return;
        if (playback.AudioDevice != 0) {
            ff::SDL_PauseAudioDevice(playback.AudioDevice, 0);
            playback.AudioStarted = true;
        } else if (playback.TimerDevice) {
            // The buffer is made here, where a failure can still be told; the
            // pictures then play on without a clock of the sound.
            const int bytes = DeviceBufferFrames * playback.AudioChannels * 2;
            AVMemoryPtr<Uint8> buffer(static_cast<Uint8*>(ff::av_malloc(static_cast<size_t>(bytes))));
            playback.TimerDeviceStop = false;
            if (!buffer) {
                failure = "av_malloc() failed.";
            } else {
                try {
                    playback.TimerDeviceThread =
                        std::thread(RunTimerDevice, std::ref(playback), std::move(buffer), bytes);
                    playback.AudioStarted = true;
                } catch (const std::system_error&) {
                    failure = "SDL_CreateThread() failed.";
                }
            }
            if (failure != nullptr)
                playback.TimerDevice = false;
        }
    }
    if (failure != nullptr)
        playback.Owner->Log(llError, failure);
}

void CloseAudioDevice(TPlaybackState& playback)
{
    std::thread timer;
    {
        std::lock_guard lock(playback.AudioDeviceLock);
        if (playback.AudioDevice != 0)
            ff::SDL_CloseAudioDevice(playback.AudioDevice);
        playback.AudioDevice = 0;
        playback.TimerDevice = false;
        {
            std::lock_guard stop(playback.TimerDeviceMutex);
            playback.TimerDeviceStop = true;
        }
        playback.TimerDeviceCond.notify_all();
        timer = std::move(playback.TimerDeviceThread);
    }
    if (timer.joinable())
        timer.join();
}

}  // namespace tessaro
