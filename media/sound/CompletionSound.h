// The sound that tells a batch has finished: a WAV file played through SDL's
// audio on a thread of its own, so the main thread never waits for it. A
// new sound cuts off the one still playing; the sound's thread does that
// itself, so Play only hands it the file.
//
// Threads: Play, Stop, WaitForEnd and the destructor on the main thread;
// the sound's thread plays. pending_, quit_, cut_ and playing_ are guarded
// by mutex_.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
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
    // Cuts the sound off and waits until nothing plays.
    void Stop();
    // Waits until the sounds asked for have played to their end.
    void WaitForEnd();
    // How many sounds played to their end, and how many began to play (tests).
    int PlayedCount() const { return played_; }
    int StartedCount() const { return started_; }
    // Waits until Count sounds have begun to play; false after Limit_ms (tests).
    bool WaitUntilStarted(int count, int limit_ms);

private:
    void Run();
    void PlayFile(const std::string& file);
    // True when the sound playing should end now: a newer one, Stop or the end.
    bool Interrupted() const { return quit_ || cut_ || pending_.has_value(); }

    std::mutex mutex_;
    std::condition_variable wake_;  // the sound's thread waits on it
    std::condition_variable idle_;  // Stop, WaitForEnd and WaitUntilStarted wait on it
    std::optional<std::string> pending_;
    bool quit_ = false;
    bool cut_ = false;
    bool playing_ = false;
    std::thread thread_;  // started by the first Play
    std::atomic<int> played_{0};
    std::atomic<int> started_{0};
};

}  // namespace tessaro
