/*
 * Receives log messages from the engine, whole, and from FFmpeg's callback, in fragments from any
 * thread. It filters them by level and hands them to OnLog, either directly or posted to the main
 * thread. FFmpeg fragments are joined into complete lines per kernel thread id, in a locked list
 * that is never freed. The single instance registers itself in g_logger by compare-and-swap, and
 * FFLogger() creates it lazily. The level is kept twice: as a TLogLevel in the instance and as an
 * FFmpeg number in g_ffmpegLevel, so the static callback can filter without touching the instance.
 */
#include "engine/logger/FFLogger.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/loader/FFmpegApi.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MainThread.h"
#include "platform/core/SyncObjects.h"

namespace tessaro {
namespace {

const char kOnlyOneInstance[] = "Allow creating only one instance of TFFLogger.";

std::atomic<TFFLogger*> g_logger{nullptr};
// Written by SetLogLevel, read by LogCallback on any thread.
std::atomic<int> g_ffmpegLevel{32};

// The part of a line one thread has sent through FFmpeg so far.
struct TLogItem {
    uint32_t ThreadID;
    std::string Line;
};

struct TLogList {
    TCriticalSection lock;
    std::vector<TLogItem> items;  // guarded by lock; only threads with an unfinished line
};

TLogList& LineList()
{
    // Never freed: FFmpeg threads may still log while the process exits.
    static TLogList* list = new TLogList;
    return *list;
}
// Forces the list into existence during static initialization, before any FFmpeg thread can log.
[[maybe_unused]] const bool kLineListMadeAtStart = (LineList(), true);

// Owns the logger that FFLogger() creates; when it is destroyed at exit, the destructor clears
// g_logger.
std::unique_ptr<TFFLogger>& OwnedLogger()
{
    static std::unique_ptr<TFFLogger> owned;
    return owned;
}

void CallHandler(TFFLogger* logger, const TLogInfo& info)
{
    if (logger && logger->OnLog)
        logger->OnLog(info.Sender, info.ThreadID, info.LogLevel, info.LogMsg);
}

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Collects the text into the calling thread's line and answers the lines it completed.
std::vector<std::string> AssembleLines(uint32_t threadId, const std::string& prefix, const char* message)
{
    std::vector<std::string> complete;
    TLogList& list = LineList();
    std::lock_guard lock(list.lock);
    auto item = std::find_if(list.items.begin(), list.items.end(),
                             [&](const TLogItem& i) { return i.ThreadID == threadId; });
    if (item == list.items.end())
        item = list.items.insert(list.items.end(), TLogItem{threadId, std::string()});
    if (item->Line.empty())
        item->Line = prefix;
    item->Line += message;
    size_t start = 0;
    for (size_t lf; (lf = item->Line.find('\n', start)) != std::string::npos; start = lf + 1)
        complete.push_back(item->Line.substr(start, lf - start));
    item->Line.erase(0, start);
    // A finished thread's id may come back for a new thread: keep no item once
    // its line is done.
    if (item->Line.empty())
        list.items.erase(item);
    return complete;
}

}  // namespace

// The level starts from whatever g_ffmpegLevel holds. If another instance is already registered,
// the CAS fails and the constructor throws.
TFFLogger::TFFLogger() : logLevel_(LogLevelFromFFmpeg(g_ffmpegLevel))
{
    TFFLogger* expected = nullptr;
    if (!g_logger.compare_exchange_strong(expected, this))
        throw EAssertionFailed(kOnlyOneInstance);
}

TFFLogger::~TFFLogger()
{
    TFFLogger* self = this;
    // Clears the registration only if it still points to this object.
    g_logger.compare_exchange_strong(self, nullptr);
}

// Lock-free fast path. The mutex keeps two first callers from both constructing, since the second
// construction would throw.
TFFLogger* FFLogger()
{
    static std::mutex creating;
    if (TFFLogger* logger = g_logger.load())
        return logger;
    std::lock_guard lock(creating);
    if (g_logger.load() == nullptr)
        OwnedLogger() = std::make_unique<TFFLogger>();
    return g_logger.load();
}

uint32_t TFFLogger::CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

int TFFLogger::FFmpegLevel() { return g_ffmpegLevel; }

int TFFLogger::PendingLineCount()
{
    TLogList& list = LineList();
    std::lock_guard lock(list.lock);
    return static_cast<int>(list.items.size());
}

// When the level is unchanged, neither g_ffmpegLevel nor FFmpeg is updated.
void TFFLogger::SetLogLevel(TLogLevel level)
{
    if (level == logLevel_)
        return;
    logLevel_ = level;
    PushLevel();
}

void TFFLogger::PushLevel()
{
    // Before avutil is bound, only logLevel_ changes; Install pushes it later.
    if (ff::av_log_set_level == nullptr)
        return;
    g_ffmpegLevel = FFmpegLevelOf(logLevel_);
    ff::av_log_set_level(g_ffmpegLevel);
}

void TFFLogger::SetLogLevelByName(const std::string& text)
{
    static const struct {
        const char* name;
        int level;
    } kNames[] = {{"quiet", -8},   {"panic", 0}, {"fatal", 8},    {"error", 16},
                  {"warning", 24}, {"info", 32}, {"verbose", 40}, {"debug", 48}};
    const std::string lower = LowerCase(text);
    for (const auto& entry : kNames) {
        if (lower == entry.name) {
            SetLogLevel(LogLevelFromFFmpeg(entry.level));
            return;
        }
    }
    // A leading '+' is skipped because from_chars rejects it, and the whole rest must parse. For
    // example, "+40" gives 40/8+1 = 6, llVerbose, while " 16" and "" throw.
    int level = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [end, error] = std::from_chars(first, last, level);
    if (text.empty() || error != std::errc() || end != last)
        throw EConvertError("'" + text + "' is not a valid integer value");
    SetLogLevel(LogLevelFromFFmpeg(level));
}

void TFFLogger::Install()
{
    Assert(ff::av_log_set_callback != nullptr && ff::av_log_set_level != nullptr,
           "Assertion failed: FFmpeg's log functions are not loaded");
    ff::av_log_set_callback(&TFFLogger::LogCallback);
    PushLevel();
}

// Ordinal comparison, except that llVerbose passes at every setting but llQuiet. With the setting
// at llWarning (4), llVerbose (6) still passes.
bool TFFLogger::Passes(TLogLevel level) const
{
    const TLogLevel setting = logLevel_;
    return setting >= level || (level == llVerbose && setting != llQuiet);
}

void TFFLogger::Log(const void* sender, TLogLevel level, const std::string& msg)
{
    if (OnLog && Passes(level))
        Deliver(TLogInfo{sender, CurrentThreadId(), level, msg});
}

void TFFLogger::Deliver(TLogInfo info)
{
    // The info is moved into the posted task, so the caller never waits for the main thread.
    if (triggerInMainThread_ && !IsMainThread()) {
        // Posted, not waited for; the handler in force when it runs is called,
        // and nothing when the logger is gone by then.
        PostToMainThread([info = std::move(info)] { CallHandler(g_logger.load(), info); });
        return;
    }
    CallHandler(this, info);
}

void TFFLogger::LogCallback(void* context, int level, const char* format, va_list args)
{
    // Masks the bits above the low byte, as LogLevelFromFFmpeg does, then filters before any
    // formatting work.
    const int plainLevel = level >= 0 ? (level & 0xff) : level;
    if (plainLevel > g_ffmpegLevel)
        return;

    std::string prefix;
    if (context != nullptr) {
        const AVClass* avClass = *static_cast<const AVClass* const*>(context);
        if (avClass != nullptr) {
            const char* name = avClass->item_name ? avClass->item_name(context) : avClass->class_name;
            prefix = Format("[%s @ %p]", name ? name : "", static_cast<const void*>(context));
        }
    }

    // Longer messages are cut to 2047 characters by vsnprintf.
    char message[2048] = {};
    std::vsnprintf(message, sizeof message, format ? format : "", args);

    const uint32_t threadId = CurrentThreadId();
    // Assembly runs even with no handler, so partial lines stay consistent; the finished lines are
    // dropped only afterwards.
    const std::vector<std::string> lines = AssembleLines(threadId, prefix, message);

    TFFLogger* logger = g_logger.load();
    if (logger == nullptr || !logger->OnLog)
        return;
    for (const std::string& line : lines)
        logger->Deliver(TLogInfo{logger, threadId, LogLevelFromFFmpeg(level), line});
}

}  // namespace tessaro
