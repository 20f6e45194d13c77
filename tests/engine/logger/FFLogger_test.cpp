/*
 * Checks TFFLogger, which turns av_log's callback fragments into whole lines per thread, adds a
 * "[name @ address]" prefix, maps and gates levels, and hands each line to OnLog, either at once
 * or queued for the main thread. The fixture points ff::av_log_set_level and
 * ff::av_log_set_callback at fakes that only record their argument, so no library is needed.
 * TearDown first delivers queued events with CheckSynchronize, then restores the defaults and
 * checks that no unfinished line is left.
 */
#include "engine/logger/FFLogger.h"

#include <cstdarg>
#include <gtest/gtest.h>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "engine/loader/FFmpegApi.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MainThread.h"

namespace tessaro {
namespace {

// What FFmpeg's av_log hands to the callback, without the library.
void FFmpegLog(void* context, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // av_log passes its arguments on as a va_list, so this wrapper builds one the same way.
    TFFLogger::LogCallback(context, level, format, args);
    va_end(args);
}

const char* FakeItemName(void*) { return "fakedec"; }
// The prefix uses item_name's "fakedec", not class_name.
const AVClass kFakeClass = {.class_name = "FakeClass", .item_name = FakeItemName};
// An object as FFmpeg lays them out: a pointer to its class first.
struct FakeContext {
    const AVClass* av_class = &kFakeClass;
    int payload = 0;
};

// -1000 is a value no level maps to, so a test can tell whether anything was pushed.
int g_pushedLevel = -1000;
void (*g_installedCallback)(void*, int, const char*, va_list) = nullptr;
void FakeSetLevel(int level) { g_pushedLevel = level; }
void FakeSetCallback(void (*callback)(void*, int, const char*, va_list)) { g_installedCallback = callback; }

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fakes are bound before SetLogLevel, so its push to FFmpeg lands in the fake.
        ff::av_log_set_level = &FakeSetLevel;
        ff::av_log_set_callback = &FakeSetCallback;
        logger = FFLogger();
        logger->SetTriggerEventInMainThread(false);
        logger->SetLogLevel(llDebug);
        // OnLog can run on worker threads, hence the lock around events.
        logger->OnLog = [this](const void* sender, uint32_t threadId, TLogLevel level, const std::string& msg) {
            std::lock_guard lock(mutex);
            events.push_back(TLogInfo{sender, threadId, level, msg});
        };
    }
    void TearDown() override
    {
        CheckSynchronize();
        logger->OnLog = nullptr;
        logger->SetLogLevel(llInfo);
        logger->SetTriggerEventInMainThread(true);
        ff::av_log_set_level = nullptr;
        ff::av_log_set_callback = nullptr;
        EXPECT_EQ(TFFLogger::PendingLineCount(), 0) << "a test left half a line behind";
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> lines;
        for (const auto& e : events)
            lines.push_back(e.LogMsg);
        return lines;
    }

    TFFLogger* logger = nullptr;
    std::mutex mutex;
    std::vector<TLogInfo> events;  // guarded by mutex
};

// The cases show the mapping. Levels from 0 to 48 round down to a multiple of eight (47 is
// verbose), anything at or below -8 is quiet, -1 is panic, and anything above 48 is debug. The
// colour-tagged values with bits from 8 up keep the level of their low part.
TEST(LogLevelFromFFmpeg, MapsByEights)
{
    const struct {
        int ffmpeg;
        TLogLevel level;
    } cases[] = {
        {-16, llQuiet}, {-8, llQuiet},   {-1, llPanic},          {0, llPanic},  {8, llFatal},
        {16, llError},  {24, llWarning}, {32, llInfo},           {47, llVerbose}, {48, llDebug},
        {56, llDebug},  {200, llDebug},  {32 | (134 << 8), llInfo}, {16 | (1 << 8), llError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogLevelFromFFmpeg(c.ffmpeg), c.level) << c.ffmpeg;
    EXPECT_EQ(FFmpegLevelOf(llQuiet), -8);
    EXPECT_EQ(FFmpegLevelOf(llInfo), 32);
    EXPECT_EQ(FFmpegLevelOf(llDebug), 48);
}

TEST_F(LoggerTest, FragmentsOfOneThreadMakeOneLineWithFirstPrefix)
{
    FakeContext first, second;
    // Text without a newline is held and nothing is delivered. The line is emitted at the newline
    // and carries the first fragment's prefix; the second fragment's context is ignored.
    FFmpegLog(&first, 32, "abc");
    EXPECT_TRUE(Lines().empty());
    FFmpegLog(&second, 32, "%s\n", "def");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].LogMsg, Format("[fakedec @ %p]abcdef", static_cast<const void*>(&first)));
    EXPECT_EQ(events[0].Sender, logger);
    EXPECT_EQ(events[0].ThreadID, TFFLogger::CurrentThreadId());
    EXPECT_EQ(events[0].LogLevel, llInfo);
}

TEST_F(LoggerTest, SeveralLinesInOneMessage)
{
    // Only "\n" splits lines. "three" waits, and the "\r" that completes it stays in the text.
    FFmpegLog(nullptr, 24, "one\ntwo\nthree");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(TFFLogger::PendingLineCount(), 1);
    FakeContext context;
    FFmpegLog(&context, 24, "\r\n");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"one", "two", "three\r"}));
    EXPECT_EQ(events.back().LogLevel, llWarning);
}

TEST_F(LoggerTest, ContextWithoutClassGivesNoPrefix)
{
    struct {
        const AVClass* av_class = nullptr;
    } bare;
    // A null class pointer gives a line with no prefix.
    FFmpegLog(&bare, 16, "plain\n");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"plain"}));
}

TEST_F(LoggerTest, ThreadsCollectTheirOwnLines)
{
    // The semaphores force the order a1, b1, b2, a2. Per-thread buffers keep "a1" apart from b's
    // line, and b's event comes first.
    std::binary_semaphore aStarted{0}, bDone{0};
    uint32_t aId = 0, bId = 0;
    std::thread a([&] {
        aId = TFFLogger::CurrentThreadId();
        FFmpegLog(nullptr, 32, "a1");
        aStarted.release();
        bDone.acquire();
        FFmpegLog(nullptr, 32, "a2\n");
    });
    std::thread b([&] {
        aStarted.acquire();
        bId = TFFLogger::CurrentThreadId();
        FFmpegLog(nullptr, 32, "b1");
        FFmpegLog(nullptr, 32, "b2\n");
        bDone.release();
    });
    a.join();
    b.join();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].LogMsg, "b1b2");
    EXPECT_EQ(events[0].ThreadID, bId);
    EXPECT_EQ(events[1].LogMsg, "a1a2");
    EXPECT_EQ(events[1].ThreadID, aId);
}

TEST_F(LoggerTest, LongMessageIsCutAt2047Characters)
{
    const std::string longText(3000, 'x');
    FFmpegLog(nullptr, 32, "%s", longText.c_str());
    FFmpegLog(nullptr, 32, "\n");
    // The excess is dropped rather than carried into another line: one event only.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].LogMsg, std::string(2047, 'x'));
}

TEST_F(LoggerTest, MessageAboveFFmpegLevelIsDropped)
{
    logger->SetLogLevel(llError);
    // Error maps to FFmpeg level 16. Warning (24) and tagged info are dropped, while tagged error
    // and quiet (-8) pass.
    EXPECT_EQ(TFFLogger::FFmpegLevel(), 16);
    FFmpegLog(nullptr, 24, "warning\n");
    FFmpegLog(nullptr, 32 | (134 << 8), "coloured info\n");
    FFmpegLog(nullptr, 16 | (1 << 8), "coloured error\n");
    FFmpegLog(nullptr, -8, "quiet\n");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"coloured error", "quiet"}));
    EXPECT_EQ(events[0].LogLevel, llError);
    EXPECT_EQ(events[1].LogLevel, llQuiet);
}

TEST_F(LoggerTest, LogGatedByLevelSetting)
{
    const struct {
        TLogLevel setting;
        TLogLevel level;
        bool passes;
    } cases[] = {
        {llError, llVerbose, true}, {llQuiet, llVerbose, false}, {llInfo, llDebug, false},
        {llQuiet, llQuiet, true},   {llInfo, llInfo, true},      {llInfo, llWarning, true},
        {llWarning, llInfo, false}, {llDebug, llDebug, true},
    };
    int sender = 0;
    for (const auto& c : cases) {
        events.clear();
        logger->SetLogLevel(c.setting);
        logger->Log(&sender, c.level, "message");
        // Log and LogFmt are gated the same way, so a passing case yields exactly two events.
        logger->LogFmt(&sender, c.level, "n=%d", 5);
        if (c.passes) {
            ASSERT_EQ(events.size(), 2u) << c.setting << "/" << c.level;
            EXPECT_EQ(events[0].Sender, &sender);
            EXPECT_EQ(events[0].LogLevel, c.level);
            EXPECT_EQ(events[0].LogMsg, "message");
            EXPECT_EQ(events[1].LogMsg, "n=5");
        } else {
            EXPECT_TRUE(events.empty()) << c.setting << "/" << c.level;
        }
    }
}

TEST_F(LoggerTest, LogFmtFormatsOnlyWhatPasses)
{
    logger->SetLogLevel(llInfo);
    // Formatting this would raise EConvertError.
    EXPECT_NO_THROW(logger->LogFmt(nullptr, llDebug, "%d", "not a number"));
    EXPECT_THROW(logger->LogFmt(nullptr, llInfo, "%d", "not a number"), EConvertError);
    logger->OnLog = nullptr;
    // With no OnLog listener, even a passing level is not formatted.
    EXPECT_NO_THROW(logger->LogFmt(nullptr, llQuiet, "%d", "not a number"));
    EXPECT_NO_THROW(logger->Log(nullptr, llQuiet, "nobody listens"));
}

TEST_F(LoggerTest, SetLogLevelByName)
{
    const struct {
        const char* text;
        TLogLevel level;
    } cases[] = {
        {"Warning", llWarning}, {"40", llVerbose}, {"QUIET", llQuiet}, {"debug", llDebug},
        {"panic", llPanic},     {"-8", llQuiet},   {"47", llVerbose},  {"info", llInfo},
    };
    for (const auto& c : cases) {
        // Names match case-insensitively and numbers go through the FFmpeg mapping ("40" and "47"
        // both give verbose). Each call also pushes FFmpegLevelOf of the result to FFmpeg.
        logger->SetLogLevelByName(c.text);
        EXPECT_EQ(logger->LogLevel(), c.level) << c.text;
        EXPECT_EQ(g_pushedLevel, FFmpegLevelOf(c.level)) << c.text;
        EXPECT_EQ(TFFLogger::FFmpegLevel(), FFmpegLevelOf(c.level)) << c.text;
    }
    for (const char* bad : {"abc", "", "4x", "loud"})
        EXPECT_THROW(logger->SetLogLevelByName(bad), EConvertError) << bad;
}

TEST_F(LoggerTest, InstallNeedsBoundLogFunctions)
{
    logger->SetLogLevel(llVerbose);
    g_installedCallback = nullptr;
    g_pushedLevel = -1000;
    logger->Install();
    EXPECT_EQ(g_installedCallback, &TFFLogger::LogCallback);
    // Install pushes the current level as well, with verbose pushed as 40.
    EXPECT_EQ(g_pushedLevel, 40);

    ff::av_log_set_callback = nullptr;
    // Install requires the callback setter to be bound.
    EXPECT_THROW(logger->Install(), EAssertionFailed);
}

TEST_F(LoggerTest, OnlyOneInstance)
{
    try {
        TFFLogger second;
        FAIL() << "a second logger was made";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Allow creating only one instance of TFFLogger.");
    }
    EXPECT_EQ(FFLogger(), logger);
}

TEST_F(LoggerTest, WorkerNeverWaitsForMainThread)
{
    // True makes events from worker threads wait in a queue until CheckSynchronize delivers them
    // on the main thread.
    logger->SetTriggerEventInMainThread(true);
    int sender = 0;
    uint32_t workerId = 0;
    // The main thread does not pump while the worker logs: a blocking
    // delivery would hang here.
    std::thread worker([&] {
        workerId = TFFLogger::CurrentThreadId();
        logger->Log(&sender, llError, "from worker");
        FFmpegLog(nullptr, 16, "ffmpeg line\n");
    });
    worker.join();
    EXPECT_TRUE(events.empty());

    CheckSynchronize();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].LogMsg, "from worker");
    EXPECT_EQ(events[0].Sender, &sender);
    EXPECT_EQ(events[0].ThreadID, workerId);
    EXPECT_EQ(events[1].LogMsg, "ffmpeg line");
    EXPECT_EQ(events[1].Sender, logger);

    // On the main thread the event is raised at once.
    logger->Log(&sender, llError, "from main");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].ThreadID, TFFLogger::CurrentThreadId());
}

}  // namespace
}  // namespace tessaro
