/*
 * Plays each sound on a worker thread that the first Play starts and the destructor joins. Play
 * leaves the newest file in pending_. Run takes it, and PlayFile queues the whole WAV on its own
 * SDL device, then polls until the queue drains or Interrupted holds. Waiters block on idle_,
 * which is signalled after each start and after each finished sound.
 */
#include "media/sound/CompletionSound.h"

#include <chrono>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

TCompletionSound::~TCompletionSound()
{
    {
        std::lock_guard lock(mutex_);
        // quit_ ends both Run's wait and PlayFile's poll, so join returns even while a sound
        // plays.
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TCompletionSound::Play(const std::string& file)
{
    if (!ff::SDL_InitSubSystem || !ff::SDL_LoadWAV_RW || file.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        pending_ = file;
        // Clears a cut left by an earlier Stop; a new file in pending_ is itself enough to
        // interrupt the sound playing.
        cut_ = false;
    }
    wake_.notify_all();
    if (!thread_.joinable())
        thread_ = std::thread(&TCompletionSound::Run, this);
}

void TCompletionSound::Stop()
{
    std::unique_lock lock(mutex_);
    pending_.reset();
    cut_ = true;
    wake_.notify_all();
    // Waits only for the sound in progress: the worker sees cut_ at its next poll and closes the
    // device before clearing playing_.
    idle_.wait(lock, [this] { return !playing_; });
}

void TCompletionSound::WaitForEnd()
{
    std::unique_lock lock(mutex_);
    // Both must hold, since a file handed over but not yet taken leaves playing_ false.
    idle_.wait(lock, [this] { return !playing_ && !pending_; });
}

bool TCompletionSound::WaitUntilStarted(int count, int limit_ms)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(limit_ms), [this, count] { return started_ >= count; });
}

void TCompletionSound::Run()
{
    // SDL keeps an error text per thread; this thread is not SDL's, so SDL
    // would never free it.
    struct TThreadStorage {
        ~TThreadStorage() { ff::SDL_TLSCleanup(); }
    } threadStorage;
    for (;;) {
        std::string file;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || pending_; });
            if (quit_)
                return;
            file = std::move(*pending_);
            pending_.reset();
            // Set in the same lock that empties pending_, so a waiter never sees both clear while
            // a file passes between them.
            playing_ = true;
        }
        PlayFile(file);
        {
            std::lock_guard lock(mutex_);
            playing_ = false;
        }
        idle_.notify_all();
    }
}

void TCompletionSound::PlayFile(const std::string& file)
{
    // The subsystem is counted, so this never ends the player's audio.
    if (ff::SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioSpec format{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    // Passing 1 lets SDL close the file stream.
    if (ff::SDL_LoadWAV_RW(ff::SDL_RWFromFile(file.c_str(), "rb"), 1, &format, &samples, &length)) {
        format.callback = nullptr;  // queued
        const SDL_AudioDeviceID device = ff::SDL_OpenAudioDevice(nullptr, 0, &format, nullptr, 0);
        if (device != 0) {
            ff::SDL_QueueAudio(device, samples, length);
            ff::SDL_PauseAudioDevice(device, 0);
            {
                std::lock_guard lock(mutex_);
                ++started_;
            }
            idle_.notify_all();
            bool interrupted = false;
            {
                // SDL tells no end of a queue: look every 20 ms, or at once when asked.
                std::unique_lock lock(mutex_);
                // interrupted records why the loop ended; only a drained queue counts in played_.
                while (!(interrupted = Interrupted()) && ff::SDL_GetQueuedAudioSize(device) > 0)
                    wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return Interrupted(); });
            }
            ff::SDL_CloseAudioDevice(device);
            if (!interrupted)
                ++played_;
        }
        ff::SDL_FreeWAV(samples);
    }
    ff::SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace tessaro
