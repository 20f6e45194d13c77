// Collects the logger's lines while it lives (delivered on the logging
// thread), at the level given and everything more severe.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/logger/FFLogger.h"

namespace tessaro::test {

// Swaps the global logger's level and OnLog handler for its own while it lives. The destructor
// clears the handler and puts back the level it found, so captures should not overlap.
class LogCapture {
public:
    explicit LogCapture(TLogLevel level = llDebug)
    {
        // With main-thread delivery off, OnLog runs on the logging thread as each line is logged.
        // Lines arrive without an event loop, and entries_ is written from that thread, hence the
        // mutex.
        FFLogger()->SetTriggerEventInMainThread(false);
        previous_ = FFLogger()->LogLevel();
        FFLogger()->SetLogLevel(level);
        // Captures this, so the object must outlive every call; it cannot be copied, and the
        // destructor clears OnLog before the members go.
        FFLogger()->OnLog = [this](const void*, uint32_t, TLogLevel level, const std::string& msg) {
            std::lock_guard lock(mutex_);
            entries_.push_back({level, msg});
        };
    }
    ~LogCapture()
    {
        FFLogger()->OnLog = nullptr;
        FFLogger()->SetLogLevel(previous_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Contains(const std::string& text) const { return Count(text) > 0; }
    int Count(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        // Counts matching lines, not matches: a line holding Text twice adds one.
        for (auto& [level, line] : entries_)
            n += line.find(text) != std::string::npos;
        return n;
    }
    size_t Size() const
    {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> lines;
        for (auto& [level, line] : entries_)
            lines.push_back(line);
        return lines;
    }
    std::vector<std::pair<TLogLevel, std::string>> Entries() const
    {
        std::lock_guard lock(mutex_);
        // A copy taken under the lock, so the caller can read it while logging goes on.
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<TLogLevel, std::string>> entries_;  // guarded by mutex_
    TLogLevel previous_;
};

}  // namespace tessaro::test
