/*
 * Tests RunInMainThread and TThread. On the main thread, RunInMainThread runs its action at once.
 * From a worker, it runs the action on the main thread while that thread pumps with WaitPumping,
 * returns after the action, and raises any exception from the action again in the worker. A
 * TThread built with true waits for Start, runs Synchronize callbacks on the main thread, and
 * deletes itself when FreeOnTerminate is set.
 */
#include "platform/core/MainThread.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

#include "platform/core/Exceptions.h"
#include "platform/core/Thread.h"

namespace tessaro {
namespace {

TEST(RunInMainThread, OnMainThreadRunsAtOnce)
{
    bool ran = false;
    RunInMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(RunInMainThread, FromWorkerRunsOnMainAndReturnsAfterIt)
{
    std::atomic<bool> returned{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        RunInMainThread([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    // The main thread has to pump while it waits; joining straight away would leave the worker
    // waiting for the main thread.
    WaitPumping([&] { return returned.load(); }, 5, 5000);
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(RunInMainThread, ReRaisesHandlerExceptionInWorker)
{
    std::atomic<bool> done{false};
    std::string caught;
    std::thread worker([&] {
        try {
            RunInMainThread([] { throw Exception("handler failed"); });
        } catch (const Exception& e) {
            caught = e.Message();
        }
        done = true;
    });
    WaitPumping([&] { return done.load(); }, 5, 5000);
    worker.join();
    EXPECT_EQ(caught, "handler failed");
}

class CountingThread : public TThread {
public:
    CountingThread() : TThread(true) {}
    std::atomic<int> loops{0};
    std::atomic<bool> synced{false};

protected:
    void Execute() override
    {
        // synced records whether the callback really ran on the main thread.
        Synchronize([this] { synced = IsMainThread(); });
        while (!Terminated())
            ++loops, std::this_thread::yield();
        // volatile keeps the division at run time. Dividing by zero gives infinity, which the test
        // checks.
        volatile double zero = 0.0;
        result = 1.0 / zero;
    }

public:
    double result = 0;
};

TEST(TThread, SuspendedStartTerminateWaitFor)
{
    CountingThread t;
    EXPECT_FALSE(t.Started());
    t.Start();
    // Synchronize holds Execute until the main thread pumps, so loops only grows while this wait
    // pumps.
    WaitPumping([&] { return t.loops > 0; }, 5, 5000);
    t.Terminate();
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
    EXPECT_TRUE(t.synced);
    EXPECT_TRUE(std::isinf(t.result));
}

TEST(TThread, FreeOnTerminateDeletesItself)
{
    static std::atomic<int> destroyed{0};
    struct SelfFreeing : TThread {
        SelfFreeing() : TThread(true) { SetFreeOnTerminate(true); }
        ~SelfFreeing() override { ++destroyed; }
        void Execute() override {}
    };
    (new SelfFreeing)->Start();
    // The thread deletes itself after Execute, and the counter shows that its destructor ran
    // exactly once.
    WaitPumping([&] { return destroyed.load() == 1; }, 5, 5000);
    EXPECT_EQ(destroyed, 1);
}

TEST(TThread, PriorityMapsToNiceValues)
{
    EXPECT_EQ(NiceValueOf(TThreadPriority::tpIdle), 19);
    EXPECT_EQ(NiceValueOf(TThreadPriority::tpLowest), 10);
    EXPECT_EQ(NiceValueOf(TThreadPriority::tpLower), 5);
    EXPECT_EQ(NiceValueOf(TThreadPriority::tpNormal), 0);
    EXPECT_EQ(NiceValueOf(TThreadPriority::tpHigher), -5);
    EXPECT_EQ(NiceValueOf(TThreadPriority::tpHighest), -10);
    EXPECT_EQ(NiceValueOf(TThreadPriority::tpTimeCritical), -15);
}

}  // namespace
}  // namespace tessaro
