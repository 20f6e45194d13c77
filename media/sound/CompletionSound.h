// The sound that tells a batch has finished: a WAV file played through SDL's
// audio on a thread of its own, so the main thread never waits for it.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace tessaro {

class TCompletionSound {
public:
    TCompletionSound() = default;
    ~TCompletionSound();
    TCompletionSound(const TCompletionSound&) = delete;
    TCompletionSound& operator=(const TCompletionSound&) = delete;

    // Starts playing File; a sound still playing is cut off first. Needs the
    // player's library set (SDL) to be bound; without it nothing plays.
    void Play(const std::string& file);
    // Cuts the sound off and waits for its thread.
    void Stop();
    // Waits until the sound has played to its end.
    void WaitForEnd();
    // How many sounds played to their end (tests).
    int PlayedCount() const { return played_; }

private:
    void Run(std::string file);
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> played_{0};
};

}  // namespace tessaro
