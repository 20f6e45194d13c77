// Helpers of the player tests: facts about a clip, the process's threads and
// a recorder of the player's events (the libraries and the waits that run
// main-thread calls come from tests/support).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "BoundLibraries.h"
#include "PumpUntil.h"
#include "ThreadCount.h"
#include "media/player/FFPlayer.h"

namespace tessaro::test {

// Times (microseconds from the start) of the key frames of the file's video stream.
std::vector<int64_t> KeyFrameTimes(const std::string& path);
// Time (microseconds from the start) of the last picture of the file's video stream; -1 without one.
int64_t LastPictureTime(const std::string& path);

// What a player reported, in order (all on the main thread).
struct TPlayerLog {
    struct TEntry {
        enum Kind { FileOpen, Position, State } What;
        int64_t Value;  // duration, position or state
        int Width = 0, Height = 0;
        std::chrono::steady_clock::time_point At{};  // when the handler got it
    };
    std::vector<TEntry> Entries;

    void Attach(TCustomPlayer& player);
    int Count(TEntry::Kind kind, int64_t value) const;
    int CountKind(TEntry::Kind kind) const;
    int StateCount(TPlayState state) const { return Count(TEntry::State, state); }
    // Index of the first entry of that kind (and value for states), -1 none.
    int IndexOf(TEntry::Kind kind, int64_t value = -1) const;
    int64_t LastPosition() const;
};

}  // namespace tessaro::test
