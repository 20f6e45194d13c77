// A stop reaches a task while it opens its files on its own thread: an open
// of a slow input ends at the stop, and a task stopped before its thread ran
// opens and creates nothing.
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ConverterTestSupport.h"
#include "engine/io/UnicodeIO.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using test::ConverterTest;
using test::MediaPath;
using test::PumpUntil;
using Clock = std::chrono::steady_clock;

// A file that goes through the engine's own I/O (its name is not ASCII), so
// its reads can be slowed.
const std::string kSlowClip = "clip-äöü-日本.mp4";

std::atomic<int> g_reads{0};
// Until then every read waits 50 ms and brings 64 bytes, as a share far away
// does; afterwards the reads run at full speed, so that no test hangs.
std::atomic<int64_t> g_slowUntil_ms{0};

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

ssize_t SlowRead(int fd, void* buffer, size_t size)
{
    ++g_reads;
    if (NowMs() < g_slowUntil_ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        size = std::min<size_t>(size, 64);
    }
    return ::read(fd, buffer, size);
}

class StopDuringOpenTest : public ConverterTest {
protected:
    void SetUp() override
    {
        ConverterTest::SetUp();
        g_reads = 0;
        g_slowUntil_ms = 0;
        previous_ = SetUnicodeIOReadFunction(&SlowRead);
    }
    void TearDown() override
    {
        g_slowUntil_ms = 0;
        ConverterTest::TearDown();
        SetUnicodeIOReadFunction(previous_);
    }

    TFileReadFunction previous_ = nullptr;
};

TEST_F(StopDuringOpenTest, AStopDuringTheOpenOfASlowInputEndsItAtOnce)
{
    const int index = converter->AddTask(MediaPath(kSlowClip), nullptr);
    ASSERT_EQ(index, 0) << converter->LastErrMsg;
    const std::string output = scratch + "/slow.mp4";
    ASSERT_TRUE(converter->SetOutputFile(index, output, nullptr)) << converter->LastErrMsg;

    g_slowUntil_ms = NowMs() + 8000;
    g_reads = 0;
    converter->StartTask(1);
    // The task's thread is inside its open, reading.
    ASSERT_TRUE(PumpUntil([] { return g_reads >= 3; }, 5000));
    const Clock::time_point asked = Clock::now();
    converter->Stop(true);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    // A hang guard: the slow reads alone would hold it for seconds.
    EXPECT_LT(waited.count(), 2000);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }, 20000));

    bool seen = false;
    for (const auto& t : Terminates())
        if (t.Info.TaskIndex == 0) {
            seen = true;
            EXPECT_FALSE(t.Info.Finished);
            EXPECT_FALSE(t.Info.Exception) << t.Info.ExceptionMsg;  // stopped, not failed
        }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(StopDuringOpenTest, ATaskStoppedBeforeItsThreadRanOpensAndCreatesNothing)
{
    const int index = converter->AddTask(MediaPath(kSlowClip), nullptr);
    ASSERT_EQ(index, 0) << converter->LastErrMsg;
    const std::string output = scratch + "/never.mp4";
    ASSERT_TRUE(converter->SetOutputFile(index, output, nullptr)) << converter->LastErrMsg;
    TFFmpeg& task = *converter->Tasks.Items(index);

    // Watched from here: the set-up made and removed the free name itself.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, scratch.c_str(), IN_CREATE), 0);
    g_reads = 0;

    std::atomic<bool> ended{false};
    task.TerminateCallback = [&](TCustomFFmpeg*) { ended = true; };
    TConvertThread* thread = task.Start(true, TThreadPriority::tpNormal);
    ASSERT_NE(thread, nullptr);
    task.Stop(false);
    thread->Start();
    ASSERT_TRUE(PumpUntil([&] { return ended.load(); }, 20000));
    task.Stop(true);

    EXPECT_FALSE(task.Finished);
    EXPECT_FALSE(task.ExceptionRaised) << task.ExceptionMsg;
    EXPECT_EQ(g_reads, 0) << "the input was opened";
    char events[4096];
    const ssize_t read = ::read(watch, events, sizeof events);
    EXPECT_TRUE(read < 0 && errno == EAGAIN) << "a file was created in the output folder";
    ::close(watch);
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace tessaro
