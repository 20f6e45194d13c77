#include "media/sound/CompletionSound.h"

#include <chrono>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

TCompletionSound::~TCompletionSound() { Stop(); }

void TCompletionSound::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    stop_ = false;
}

void TCompletionSound::WaitForEnd()
{
    if (thread_.joinable())
        thread_.join();
}

void TCompletionSound::Play(const std::string& file)
{
    Stop();
    if (!ff::SDL_InitSubSystem || !ff::SDL_LoadWAV_RW || file.empty())
        return;
    thread_ = std::thread(&TCompletionSound::Run, this, file);
}

void TCompletionSound::Run(std::string file)
{
    // SDL keeps an error text per thread; this thread is not SDL's, so SDL
    // would never free it.
    struct TThreadStorage {
        ~TThreadStorage()
        {
            if (ff::SDL_TLSCleanup)
                ff::SDL_TLSCleanup();
        }
    } threadStorage;
    // The subsystem is counted, so this never ends the player's audio.
    if (ff::SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioSpec format{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (ff::SDL_LoadWAV_RW(ff::SDL_RWFromFile(file.c_str(), "rb"), 1, &format, &samples, &length)) {
        format.callback = nullptr;  // queued
        const SDL_AudioDeviceID device = ff::SDL_OpenAudioDevice(nullptr, 0, &format, nullptr, 0);
        if (device != 0) {
            ff::SDL_QueueAudio(device, samples, length);
            ff::SDL_PauseAudioDevice(device, 0);
            while (!stop_ && ff::SDL_GetQueuedAudioSize(device) > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ff::SDL_CloseAudioDevice(device);
            if (!stop_)
                ++played_;
        }
        ff::SDL_FreeWAV(samples);
    }
    ff::SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace tessaro
