// Shared pieces of the transcoder tests: the converter's libraries bound from
// the program folder, and the log lines a test produced.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BoundLibraries.h"
#include "TestMedia.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/CustomFFmpeg.h"

namespace tessaro::test {

// Collects the logger's lines while it lives (delivered on the logging thread).
class LogCapture {
public:
    LogCapture()
    {
        FFLogger()->SetTriggerEventInMainThread(false);
        previous_ = FFLogger()->LogLevel();
        FFLogger()->SetLogLevel(llDebug);
        FFLogger()->OnLog = [this](const void*, uint32_t, TLogLevel level, const std::string& msg) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, msg});
        };
    }
    ~LogCapture()
    {
        FFLogger()->OnLog = nullptr;
        FFLogger()->SetLogLevel(previous_);
    }
    bool Contains(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        for (auto& [level, line] : lines_)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    int Count(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (auto& [level, line] : lines_)
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
    size_t Size() const
    {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }
    std::vector<std::pair<TLogLevel, std::string>> Lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<TLogLevel, std::string>> lines_;
    TLogLevel previous_;
};

// A job reset on bound libraries, as the component builds one.
class JobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindConverterLibraries();
        job = std::make_unique<TCustomFFmpeg>(4);
        job->Reset();
    }
    std::unique_ptr<TCustomFFmpeg> job;
};

// The message of the exception Call raises ("" when none).
template <typename F>
std::string MessageOf(F&& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace tessaro::test
