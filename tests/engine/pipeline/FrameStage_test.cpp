// The output stage on its own: where its handler runs and that every frame
// gets through, in order, whichever side waits.
#include "engine/transcode/pipeline/FrameStage.h"

#include <time.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

int64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Spends Ns of this thread's CPU time.
void Burn(int64_t ns)
{
    const int64_t end = ThreadCpuNs() + ns;
    volatile unsigned spin = 0;
    while (ThreadCpuNs() < end)
        for (int i = 0; i < 1000; ++i)
            spin = spin + 1;
}

struct TRecord {
    std::vector<int> Order;
    std::vector<std::thread::id> Threads;
};

TStageFrame Numbered(int n)
{
    TStageFrame frame;
    frame.HookFrameNumber = n;
    return frame;
}

// A measured stage moves to a thread of its own only when the handler and
// the work between two frames both cost enough to overlap.
TEST(FrameStageTest, MeasuredStageTakesAThreadOnlyWhenBothSidesAreCostly)
{
    const int64_t costly = 4 * TFrameStage::MinOverlap_ns, cheap = 0;
    const struct {
        const char* name;
        int64_t handler, caller;
        bool threaded;
    } cases[] = {
        {"both costly", costly, costly, true},
        {"costly encoder, cheap decoding", costly, cheap, false},
        {"cheap encoder, costly decoding", cheap, costly, false},
        {"both cheap", cheap, cheap, false},
    };
    const int frames = TFrameStage::CalibrationFrames + 16;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecord record;
        TFrameStage stage(
            [&](TStageFrame& f) {
                record.Order.push_back(f.HookFrameNumber);
                record.Threads.push_back(std::this_thread::get_id());
                Burn(c.handler);
            },
            TStageMode::smMeasured, 8);
        for (int n = 0; n < frames; ++n) {
            Burn(c.caller);
            stage.Submit(Numbered(n));
        }
        stage.Wait();
        EXPECT_EQ(stage.Threaded(), c.threaded);
        ASSERT_EQ(record.Order.size(), static_cast<size_t>(frames));
        for (int n = 0; n < frames; ++n)
            EXPECT_EQ(record.Order[n], n);
        // The calibration frames always run on the caller's thread.
        EXPECT_EQ(record.Threads.front(), std::this_thread::get_id());
        EXPECT_EQ(record.Threads.back() != std::this_thread::get_id(), c.threaded);
    }
}

// Fewer frames than a wake carries, a full queue and a slow handler: Wait
// returns with every frame handled in order.
TEST(FrameStageTest, ThreadedStageHandsOnEveryFrameWhicheverSideWaits)
{
    const struct {
        const char* name;
        size_t depth;
        int frames;
        int64_t handler;
    } cases[] = {
        {"three frames, wakes of four", 8, 3, 0},
        {"one frame", 8, 1, 0},
        {"slow handler, full queue", 8, 40, 200000},
        {"queue of three pictures", 3, 20, 100000},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> order;
        TFrameStage stage(
            [&](TStageFrame& f) {
                order.push_back(f.HookFrameNumber);
                Burn(c.handler);
            },
            TStageMode::smThreaded, c.depth);
        ASSERT_TRUE(stage.Threaded());
        for (int n = 0; n < c.frames; ++n)
            stage.Submit(Numbered(n));
        stage.Wait();
        ASSERT_EQ(order.size(), static_cast<size_t>(c.frames));
        for (int n = 0; n < c.frames; ++n)
            EXPECT_EQ(order[n], n);
        // The stage goes on after a wait.
        stage.Submit(Numbered(c.frames));
        stage.Wait();
        EXPECT_EQ(order.size(), static_cast<size_t>(c.frames + 1));
    }
}

TEST(FrameStageTest, HandlerFailureIsRaisedOnTheJobsThread)
{
    TFrameStage stage(
        [](TStageFrame& f) {
            if (f.HookFrameNumber == 2)
                throw std::runtime_error("Video encoding failed");
        },
        TStageMode::smThreaded, 8);
    for (int n = 0; n < 3; ++n)
        stage.Submit(Numbered(n));
    try {
        stage.Wait();
        FAIL() << "no failure raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Video encoding failed");
    }
}

}  // namespace
}  // namespace tessaro
