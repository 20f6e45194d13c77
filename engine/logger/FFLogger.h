// The process's one logger. The engine's own messages arrive whole through
// Log/LogFmt; FFmpeg's arrive through LogCallback as fragments, from any
// thread, and are assembled into complete lines per thread. What passes the
// level setting goes to OnLog.
//
// Threads: Log, LogFmt and LogCallback may be called from any thread. Assign
// OnLog on the main thread before other threads log. With
// TriggerEventInMainThread a delivery from another thread is posted to the
// main thread and the caller goes on at once: a logging thread never waits for
// the main thread (FFmpeg logs while CodecLock is held).
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/FFBaseComponent.h"
#include "engine/logger/LogLevel.h"
#include "platform/core/Format.h"

namespace tessaro {

// Sender is the address of the object that logged, for identity only: the
// object given to Log, or the logger itself for FFmpeg's lines.
using TLogEvent =
    std::function<void(const void* Sender, uint32_t AThreadID, TLogLevel ALogLevel, const std::string& ALogMsg)>;

// The values of one log event; each delivery carries its own copy.
struct TLogInfo {
    const void* Sender = nullptr;
    uint32_t ThreadID = 0;
    TLogLevel LogLevel = llQuiet;
    std::string LogMsg;
};

class TFFLogger : public TFFBaseComponent {
public:
    // Becomes the process's logger. A second instance raises EAssertionFailed
    // "Allow creating only one instance of TFFLogger." and is not made.
    TFFLogger();
    ~TFFLogger() override;

    TLogLevel LogLevel() const { return logLevel_; }
    // Stores Level and, when FFmpeg's level function is bound, pushes it there.
    void SetLogLevel(TLogLevel level);
    // "quiet" ... "debug" (any letter case) or a decimal FFmpeg level; other
    // text raises EConvertError.
    void SetLogLevelByName(const std::string& text);

    bool TriggerEventInMainThread() const { return triggerInMainThread_; }
    void SetTriggerEventInMainThread(bool value) { triggerInMainThread_ = value; }

    TLogEvent OnLog;

    // Installs LogCallback as FFmpeg's log callback and pushes the level.
    // FFmpeg's log functions must be bound (EAssertionFailed otherwise).
    void Install();

    void Log(const void* sender, TLogLevel level, const std::string& msg);
    // Formats only when the message passes.
    template <typename... Args>
    void LogFmt(const void* sender, TLogLevel level, std::string_view format, const Args&... args)
    {
        if (OnLog && Passes(level))
            Deliver(TLogInfo{sender, CurrentThreadId(), level, Format(format, args...)});
    }

    // FFmpeg's log callback. Context is null or an object whose first field
    // points to its AVClass.
    static void LogCallback(void* context, int level, const char* format, va_list args);

    // The level FFmpeg's messages are filtered by (32 at start).
    static int FFmpegLevel();
    // Threads whose last FFmpeg fragment has not ended its line yet.
    static int PendingLineCount();

    static uint32_t CurrentThreadId();

private:
    bool Passes(TLogLevel level) const;
    void PushLevel();
    void Deliver(TLogInfo info);

    std::atomic<TLogLevel> logLevel_;
    std::atomic<bool> triggerInMainThread_{true};
};

// The process's logger, made on first use.
TFFLogger* FFLogger();

}  // namespace tessaro
