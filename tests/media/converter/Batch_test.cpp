/*
 * Runs batches of converter tasks through the ConverterTest fixture and checks the events they
 * raise: one per task, carrying its index, and a last one with index -1 when the batch ends.
 * TranscodeBody lambdas replace the tasks' work, so each test decides how long a task runs and
 * whether it finishes, stops or pauses. They also decide which callbacks it calls. Most tests
 * start a batch with StartTask, pump main-thread calls with PumpUntil until AllDoneSeen, then read
 * the events from Terminates. Other tests check which thread runs each handler and that progress
 * reports do not hold a task back.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConverterTestAccess.h"
#include "ConverterTestSupport.h"

namespace tessaro {
namespace {

using namespace std::chrono_literals;
using test::ConverterTest;
using test::MediaPath;
using test::MessageOf;
using test::PumpUntil;
using test::RoundsBody;

// Counts how many bodies run at once.
struct Concurrency {
    // now counts bodies currently inside body(job); most keeps the highest value now has reached.
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    TTranscodeBody Wrap(TTranscodeBody body)
    {
        // Captures this, so the Concurrency must outlive every task that runs the wrapped body.
        return [this, body](TCustomFFmpeg& job) {
            int n = ++now;
            int seen = most;
            // compare_exchange_weak reloads seen on failure, so the loop ends once most is at
            // least n, whichever thread raised it. Example: when two bodies overlap, now reaches 2
            // and most goes from 1 to 2.
            while (n > seen && !most.compare_exchange_weak(seen, n)) {
            }
            body(job);
            --now;
        };
    }
};

TEST_F(ConverterTest, FiveTasksOnTwoThreads)
{
    Concurrency running;
    for (int i = 0; i < 5; ++i) {
        // AddConvertibleTask returns the new task's index, 0 to 4 here.
        ASSERT_EQ(AddConvertibleTask(), i);
        converter->Tasks.Items(i)->TranscodeBody = running.Wrap(RoundsBody(8));
    }
    converter->StartTask(2);
    EXPECT_TRUE(TConverterTestAccess::Working(*converter));
    // While the batch runs, AddTask and ClearTasks throw with these messages and leave the list as
    // it is.
    EXPECT_EQ(MessageOf([&] { converter->AddTask(MediaPath("audio.wav"), nullptr); }),
              "Cannot AddTask while working.");
    EXPECT_EQ(MessageOf([&] { converter->ClearTasks(); }), "Cannot ClearTasks while working.");
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    // Nothing further arrives: Stop returns once every event raised so far is delivered.
    converter->Stop(true);

    // StartTask(2) must never let more than two bodies overlap.
    EXPECT_LE(running.most.load(), 2);
    auto events = Terminates();
    // Five task events, then the final one. With two threads the tasks end in no fixed order, so
    // their indexes are sorted before comparing.
    ASSERT_EQ(events.size(), 6u);
    std::vector<int> indexes;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(events[i].OnMainThread);
        EXPECT_TRUE(events[i].Info.Finished) << events[i].Info.ExceptionMsg;
        indexes.push_back(events[i].Info.TaskIndex);
    }
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 4}));
    // The final event has index -1, counts as finished and carries no exception.
    const auto& all = events.back().Info;
    EXPECT_EQ(all.TaskIndex, -1);
    EXPECT_TRUE(all.Finished);
    EXPECT_FALSE(all.Exception);
    EXPECT_TRUE(all.ExceptionMsg.empty());
    EXPECT_TRUE(events.back().OnMainThread);
    EXPECT_TRUE(TConverterTestAccess::AllDone(*converter));

    // Over, but still working until the list is cleared.
    EXPECT_EQ(MessageOf([&] { converter->AddTask(MediaPath("audio.wav"), nullptr); }),
              "Cannot AddTask while working.");
    EXPECT_EQ(MessageOf([&] { converter->StartTask(1); }), "Cannot StartTask while working.");
    // ClearTasks is what ends the working state; the list is then empty, and new tasks start again
    // at index 0.
    converter->ClearTasks();
    EXPECT_FALSE(TConverterTestAccess::Working(*converter));
    EXPECT_EQ(converter->TasksCount(), 0);

    // terminates is cleared so that CountOf(0) counts only the new batch's event.
    terminates.clear();
    ASSERT_EQ(AddConvertibleTask(), 0);
    converter->Tasks.Items(0)->TranscodeBody = RoundsBody(1);
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    EXPECT_EQ(CountOf(0), 1);
}

TEST_F(ConverterTest, StopWithWaitReportsEveryTaskThenAllDone)
{
    std::atomic<bool> started{false};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(AddConvertibleTask(), i);
        // RoundsBody(100000, 2ms) keeps a task busy until Stop. With one thread, tasks 1 and 2
        // never start.
        converter->Tasks.Items(i)->TranscodeBody = [&started](TCustomFFmpeg& job) {
            started = true;
            RoundsBody(100000, 2ms)(job);
        };
    }
    converter->StartTask(1);
    // Waiting for started makes Stop meet a running task rather than a batch that has not begun.
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    converter->Stop(true);
    // The running task's event has been raised before Stop returned.
    ASSERT_EQ(CountOf(0), 1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    auto events = Terminates();
    // Every task is reported, the unstarted ones included, none finished and none failed. The
    // final event still counts as finished.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].Info.TaskIndex, 0);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(events[i].Info.Finished) << i;
        EXPECT_FALSE(events[i].Info.Exception) << i;
        EXPECT_TRUE(events[i].OnMainThread) << i;
    }
    EXPECT_EQ(events[3].Info.TaskIndex, -1);
    EXPECT_TRUE(events[3].Info.Finished);
}

// A stop before the batch leaves the list as it was: the batch then runs whole.
TEST_F(ConverterTest, StopBeforeStartTaskThenStartTaskRunsAFreshBatch)
{
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(AddConvertibleTask(), i);
        converter->Tasks.Items(i)->TranscodeBody = RoundsBody(2);
    }
    converter->Stop(true);
    converter->Stop(false);
    EXPECT_TRUE(Terminates().empty());
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    auto events = Terminates();
    ASSERT_EQ(events.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(events[i].Info.TaskIndex, static_cast<int>(i));
        EXPECT_TRUE(events[i].Info.Finished) << i;
    }
    EXPECT_EQ(events[2].Info.TaskIndex, -1);
}

TEST_F(ConverterTest, TaskWithoutOutputFailsAndTheNextStillRuns)
{
    // Task 0 has no output file and fails with an exception whose message reaches its event; task
    // 1 still runs to its end.
    ASSERT_EQ(converter->AddTask(MediaPath("audio.wav"), nullptr), 0);
    ASSERT_EQ(AddConvertibleTask(), 1);
    converter->Tasks.Items(1)->TranscodeBody = RoundsBody(2);
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    auto events = Terminates();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Info.TaskIndex, 0);
    EXPECT_TRUE(events[0].Info.Exception);
    EXPECT_FALSE(events[0].Info.Finished);
    EXPECT_EQ(events[0].Info.ExceptionMsg, "At least one output file must be specified");
    EXPECT_EQ(events[1].Info.TaskIndex, 1);
    EXPECT_TRUE(events[1].Info.Finished);
    EXPECT_EQ(events[2].Info.TaskIndex, -1);
    EXPECT_TRUE(events[2].Info.Finished);
}

TEST_F(ConverterTest, PauseHoldsTheNextTaskUntilResume)
{
    std::atomic<bool> firstRunning{false}, secondPast{false};
    TEvent releaseFirst;
    ASSERT_EQ(AddConvertibleTask(), 0);
    ASSERT_EQ(AddConvertibleTask(), 1);
    // Task 0 blocks on releaseFirst, so Pause is sure to come while a task runs.
    converter->Tasks.Items(0)->TranscodeBody = [&](TCustomFFmpeg& job) {
        firstRunning = true;
        releaseFirst.WaitFor();
        job.Finished = true;
    };
    // Task 1 gets past PassPausePoint only when not paused. Finished is false if a stop released
    // it instead.
    converter->Tasks.Items(1)->TranscodeBody = [&](TCustomFFmpeg& job) {
        job.PassPausePoint();
        secondPast = true;
        job.Finished = !job.StopRequested;
    };
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return firstRunning.load(); }));
    // Pause first, then let task 0 end. The batch starts task 1, which is held at its pause point,
    // and PauseHeldEvent tells the test it got there.
    converter->Pause();
    releaseFirst.SetEvent();
    ASSERT_TRUE(PumpUntil([&] { return CountOf(0) == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return converter->Tasks.Items(1)->PauseHeldEvent->IsSet(); }));
    // Task 1 is running but has not passed the point.
    EXPECT_FALSE(secondPast);
    EXPECT_TRUE(converter->Tasks.Items(1)->Running);
    converter->Resume();
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    EXPECT_TRUE(secondPast);
    EXPECT_TRUE(Terminates()[1].Info.Finished);
}

TEST_F(ConverterTest, UnthreadedRunRaisesEveryEventBeforeReturning)
{
    std::thread::id bodyThread;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(AddConvertibleTask(), i);
        converter->Tasks.Items(i)->TranscodeBody = [&bodyThread](TCustomFFmpeg& job) {
            bodyThread = std::this_thread::get_id();
            job.Finished = true;
        };
    }
    // StartTask(0) runs every body on the calling thread and returns only after all four events
    // are raised; nothing is pumped.
    converter->StartTask(0);
    EXPECT_EQ(bodyThread, std::this_thread::get_id());
    auto events = Terminates();
    ASSERT_EQ(events.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].Info.TaskIndex, i);
        EXPECT_TRUE(events[i].Info.Finished);
    }
    EXPECT_EQ(events[3].Info.TaskIndex, -1);
    EXPECT_TRUE(TConverterTestAccess::AllDone(*converter));
}

// Off the main thread an unthreaded run raises its events through the
// delivery thread, still on the main thread, and all before StartTask returns.
TEST_F(ConverterTest, UnthreadedRunOnAWorkerThread)
{
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(AddConvertibleTask(), i);
        converter->Tasks.Items(i)->TranscodeBody = RoundsBody(1);
    }
    std::atomic<bool> returned{false};
    size_t eventsAtReturn = 0;
    // The worker notes how many events exist when StartTask returns. The main thread pumps
    // meanwhile, since the events are delivered on it.
    std::thread worker([&] {
        converter->StartTask(0);
        eventsAtReturn = Terminates().size();
        returned = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
    // join makes the worker's write to eventsAtReturn visible here.
    worker.join();
    EXPECT_EQ(eventsAtReturn, 3u);
    auto events = Terminates();
    ASSERT_EQ(events.size(), 3u);
    for (auto& e : events)
        EXPECT_TRUE(e.OnMainThread);
    EXPECT_EQ(events[0].Info.TaskIndex, 0);
    EXPECT_EQ(events[1].Info.TaskIndex, 1);
    EXPECT_EQ(events[2].Info.TaskIndex, -1);
}

TEST_F(ConverterTest, EmptyBatchEndsAtOnce)
{
    // With no tasks, the batch raises only the final event, and ClearTasks afterwards does not
    // throw.
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    EXPECT_TRUE(TConverterTestAccess::AllDone(*converter));
    EXPECT_EQ(Terminates().size(), 1u);
    EXPECT_NO_THROW(converter->ClearTasks());
}

TEST_F(ConverterTest, TaskIndexesFollowTheListAfterRemoveTask)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(AddConvertibleTask(), i);
    // Removing task 0 moves the other two to indexes 0 and 1. The bodies are set by the new
    // indexes, and the events carry them.
    converter->RemoveTask(0);
    for (int i = 0; i < 2; ++i)
        converter->Tasks.Items(i)->TranscodeBody = RoundsBody(1);
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    auto events = Terminates();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Info.TaskIndex, 0);
    EXPECT_EQ(events[1].Info.TaskIndex, 1);
}

// Tasks that fail at once start the next one from their own end; the starts
// form a loop on one stack frame, not a recursion as deep as the list.
TEST_F(ConverterTest, ManyTasksFailingAtOnceDoNotDeepenTheStack)
{
    constexpr int count = 120;
    std::atomic<uintptr_t> lowest{UINTPTR_MAX}, highest{0};
    for (int i = 0; i < count; ++i) {
        // Each of the 120 tasks has no output and fails at once.
        ASSERT_EQ(converter->AddTask(MediaPath("audio.wav"), nullptr), i);
        auto* task = converter->Tasks.Items(i);
        // The replaced TerminateCallback notes the address of a local as a measure of stack depth.
        // It then hands the sender to DoTerminate, so the converter still sees the end.
        task->TerminateCallback = [this, &lowest, &highest](TCustomFFmpeg* sender) {
            char marker;
            auto at = reinterpret_cast<uintptr_t>(&marker);
            lowest = std::min<uintptr_t>(lowest, at);
            highest = std::max<uintptr_t>(highest, at);
            converter->DoTerminate(sender);
        };
    }
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    EXPECT_EQ(Terminates().size(), static_cast<size_t>(count + 1));
    EXPECT_EQ(Terminates().back().Info.TaskIndex, -1);
    // Had each end started the next task inside itself, the addresses would spread over 120 nested
    // starts. They must stay within 16 KiB.
    EXPECT_LT(highest - lowest, 16u * 1024u);
    // Tasks are still reported in list order.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(Terminates()[i].Info.TaskIndex, i);
}

TEST_F(ConverterTest, ProgressReachesTheMainThreadWithTheTaskIndex)
{
    ASSERT_EQ(AddConvertibleTask(), 0);
    ASSERT_EQ(AddConvertibleTask(), 1);
    // The task sees 150000 for 150: the interval is multiplied by 1000.
    converter->SetProgressInterval(150);
    std::vector<std::pair<int, bool>> seen;
    converter->OnProgress = [&](TCustomFFConverter*, PProgressInfo info) {
        seen.push_back({info->TaskIndex, IsMainThread()});
        EXPECT_EQ(info->CurrentDuration, 1000);
    };
    for (int i = 0; i < 2; ++i)
        converter->Tasks.Items(i)->TranscodeBody = [](TCustomFFmpeg& job) {
            EXPECT_EQ(job.ProgressInterval, 150000);
            // The eighth argument, 1000, arrives as CurrentDuration.
            job.ProgressCallback(&job, 0, 1, 25.0f, 2.0f, 100.0f, 10, 1000, 2000);
            job.Finished = true;
        };
    // With one thread, task 0's report comes before task 1's.
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(0, true));
    EXPECT_EQ(seen[1], std::make_pair(1, true));
}

// The task never waits for the main thread to take a report: the reports
// come after it, in the order raised, and each before the task's own end.
TEST_F(ConverterTest, ProgressLeavesTheTaskRunningAndArrivesInOrderBeforeItsEnd)
{
    ASSERT_EQ(AddConvertibleTask(), 0);
    TEvent reported;
    converter->Tasks.Items(0)->TranscodeBody = [&reported](TCustomFFmpeg& job) {
        for (int64_t reached : {1000, 2000, 3000})
            job.ProgressCallback(&job, 0, 1, 25.0f, 2.0f, 100.0f, 10, reached, 3000);
        reported.SetEvent();
        job.Finished = true;
    };
    std::vector<int64_t> reached;
    size_t endsBeforeReports = 0;
    converter->OnProgress = [&](TCustomFFConverter*, PProgressInfo info) {
        EXPECT_TRUE(IsMainThread());
        EXPECT_EQ(info->TaskIndex, 0);
        reached.push_back(info->CurrentDuration);
        // Adds the number of task ends already seen when each report runs. A total of 0 means all
        // three reports came before the task's end.
        endsBeforeReports += Terminates().size();
    };
    converter->StartTask(1);
    // Nothing here runs main-thread calls.
    ASSERT_EQ(reported.WaitFor(10000), TWaitResult::wrSignaled);
    // The task made its three reports and set reported before any report was delivered, so it did
    // not wait for the main thread.
    EXPECT_TRUE(reached.empty());
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    // The reports arrive in the order raised.
    EXPECT_EQ(reached, (std::vector<int64_t>{1000, 2000, 3000}));
    EXPECT_EQ(endsBeforeReports, 0u);
}

// Nobody waits for a posted report, so what its handler raises is logged,
// and the batch goes on.
TEST_F(ConverterTest, AProgressHandlerThatRaisesIsLoggedAndTheBatchGoesOn)
{
    ASSERT_EQ(AddConvertibleTask(), 0);
    converter->Tasks.Items(0)->TranscodeBody = [](TCustomFFmpeg& job) {
        job.ProgressCallback(&job, 0, 1, 25.0f, 2.0f, 100.0f, 10, 1000, 2000);
        job.Finished = true;
    };
    // The handler throws on the main thread, where the report is delivered; OnLog collects what
    // FFLogger writes.
    converter->OnProgress = [](TCustomFFConverter*, PProgressInfo) { throw std::runtime_error("gauge gone"); };
    std::vector<std::pair<TLogLevel, std::string>> logged;
    FFLogger()->OnLog = [&](const void*, uint32_t, TLogLevel level, const std::string& msg) {
        logged.push_back({level, msg});
    };
    converter->StartTask(1);
    // ended is kept before the assert, so OnLog is reset even if the pump fails; the log handler
    // refers to the local logged.
    const bool ended = PumpUntil([&] { return AllDoneSeen(); });
    FFLogger()->OnLog = nullptr;
    ASSERT_TRUE(ended);
    EXPECT_TRUE(Terminates().front().Info.Finished);
    // The task still finished, and an error line carries the handler's message.
    const bool found = std::any_of(logged.begin(), logged.end(), [](const auto& line) {
        return line.first == llError && line.second.find("gauge gone") != std::string::npos;
    });
    EXPECT_TRUE(found);
}

// The window's close clears the handlers while tasks still raise events and
// then stops the batch: the tasks decide on what the batch started with and
// never read a handler the main thread changes (ThreadSanitizer sees it), and
// no report reaches a cleared handler.
// With the events raised on the main thread the handlers are read there
// only. A task thread reading one would be a race that only ThreadSanitizer
// sees here; in a plain build the late calls below tell the handlers were
// honoured as cleared. EventsOnTheTaskThreads_CallTheHandlersTheBatchStartedWith
// is the plain build's check that the task threads never read a handler.
TEST_F(ConverterTest, HandlersClearedWhileTasksRunAreNeverReadByTheTasks)
{
    ASSERT_EQ(AddConvertibleTask(), 0);
    ASSERT_EQ(AddConvertibleTask(), 1);
    for (int i = 0; i < 2; ++i)
        converter->Tasks.Items(i)->TranscodeBody = [](TCustomFFmpeg& job) {
            TBitmap frame(4, 4);
            bool update = true, stop = false;
            for (int n = 0; !job.StopRequested; ++n) {
                job.ProgressCallback(&job, 0, n, 25.0f, 2.0f, 100.0f, 10, n, 1000000);
                job.PreviewCallback(&job, &frame, n, n);
                if (job.HookCallback)
                    job.HookCallback(&job, &frame, n, n, update, stop);
                std::this_thread::yield();
            }
        };
    std::atomic<bool> cleared{false};
    std::atomic<int> progress{0}, previews{0}, lateCalls{0};
    converter->OnProgress = [&](TCustomFFConverter*, PProgressInfo) {
        ++progress;
        lateCalls += cleared;
    };
    converter->OnPreviewBitmap = [&](TCustomFFConverter*, const TPreviewInfo&) {
        ++previews;
        lateCalls += cleared;
    };
    // An empty hook handler, so the batch starts with one set.
    converter->OnCustomHook = [](TCustomFFConverter*, PHookInfo) {};
    converter->StartTask(2);
    ASSERT_TRUE(PumpUntil([&] { return progress > 10 && previews > 10; }));
    // cleared is set before the handlers are cleared, so any handler run after this point adds to
    // lateCalls.
    cleared = true;
    converter->OnCustomHook = nullptr;
    converter->OnProgress = nullptr;
    converter->OnTerminate = nullptr;
    converter->OnPreviewBitmap = nullptr;
    converter->Stop(true);
    // Posted calls run in order: once this one has run, every report posted
    // before it has been handled.
    bool drained = false;
    PostToMainThread([&] { drained = true; });
    ASSERT_TRUE(PumpUntil([&] { return drained; }));
    EXPECT_EQ(lateCalls, 0);
}

// With the events raised on the task threads, those threads call the
// handlers the batch started with: the main thread replacing them meanwhile
// (as a window does at its close) is never seen by a task.
TEST_F(ConverterTest, EventsOnTheTaskThreads_CallTheHandlersTheBatchStartedWith)
{
    ASSERT_EQ(AddConvertibleTask(), 0);
    converter->Tasks.Items(0)->TranscodeBody = [](TCustomFFmpeg& job) {
        TBitmap frame(4, 4);
        for (int n = 0; !job.StopRequested; ++n) {
            job.ProgressCallback(&job, 0, n, 25.0f, 2.0f, 100.0f, 10, n, 1000000);
            job.PreviewCallback(&job, &frame, n, n);
            std::this_thread::yield();
        }
    };
    // Events now run on the task thread, so the counters are atomics shared across threads.
    converter->SetTriggerEventInMainThread(false);
    std::atomic<int> progress{0}, previews{0}, replacedCalls{0};
    converter->OnProgress = [&](TCustomFFConverter*, PProgressInfo) { ++progress; };
    converter->OnPreviewBitmap = [&](TCustomFFConverter*, const TPreviewInfo&) { ++previews; };
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return progress > 10 && previews > 10; }));
    // The replacements count into replacedCalls. The original handlers must go on being called, 10
    // more times each within 5000, while replacedCalls stays 0.
    converter->OnProgress = [&](TCustomFFConverter*, PProgressInfo) { ++replacedCalls; };
    converter->OnPreviewBitmap = [&](TCustomFFConverter*, const TPreviewInfo&) { ++replacedCalls; };
    const int progressThen = progress, previewsThen = previews;
    EXPECT_TRUE(PumpUntil([&] { return progress > progressThen + 10 && previews > previewsThen + 10; }, 5000));
    converter->Stop(true);
    EXPECT_EQ(replacedCalls, 0);
}

TEST_F(ConverterTest, HookRunsOnTheTaskThreadAndReturnsItsFlags)
{
    ASSERT_EQ(converter->AddTask(MediaPath("mpeg4_mp3.avi"), nullptr), 0);
    TOutputOptions o;
    // CustomHook asks for the hook on this output; LastErrMsg is printed if SetOutputFile fails.
    o.CustomHook = true;
    ASSERT_TRUE(converter->SetOutputFile(0, scratch + "/hooked.avi", &o)) << converter->LastErrMsg;
    std::thread::id handlerThread, bodyThread;
    // The handler sees frame 7 with Update true, then clears Update and sets StopHook. Both come
    // back to the body through the update and stop it passed.
    converter->OnCustomHook = [&](TCustomFFConverter*, PHookInfo info) {
        handlerThread = std::this_thread::get_id();
        EXPECT_EQ(info->TaskIndex, 0);
        EXPECT_EQ(info->FrameNumber, 7);
        EXPECT_TRUE(info->Update);
        info->Update = false;
        info->StopHook = true;
    };
    bool update = true, stop = false;
    converter->Tasks.Items(0)->TranscodeBody = [&](TCustomFFmpeg& job) {
        bodyThread = std::this_thread::get_id();
        TBitmap frame(4, 4);
        ASSERT_TRUE(job.HookCallback);
        job.HookCallback(&job, &frame, 7, 0, update, stop);
        job.Finished = true;
    };
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    // The handler ran on the body's thread, not on the main thread that pumps.
    EXPECT_EQ(handlerThread, bodyThread);
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    EXPECT_FALSE(update);
    EXPECT_TRUE(stop);
}

}  // namespace
}  // namespace tessaro
