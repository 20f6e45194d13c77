/*
 * Tests that take TCustomFFmpeg through its life without real media: capacity limits, defaults,
 * Start on the caller or on a TConvertThread, Pause, Resume, Stop and Terminate, failure handling,
 * and the list of open codecs. RunnableJob gives the job one empty input and one empty output
 * record, so Start runs its body. It swaps the transcode for a TranscodeBody loop that passes the
 * pause point each round and counts progress. Its TerminateCallback records how often the job
 * ended and on which thread. Tests with a thread pump main-thread calls while they wait, because a
 * terminate callback may hand work to the main thread and block on it.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "PumpUntil.h"
#include "engine/transcode/pipeline/TranscodeTables.h"
#include "platform/core/MainThread.h"

namespace tessaro {
namespace {

using namespace std::chrono_literals;
using test::JobTest;
using test::MessageOf;

// Both edges are checked: 0 and 513 throw EAssertionFailed, while 1 and 512 are accepted.
TEST(JobCapacity, OutsideOneTo512Refused)
{
    EXPECT_THROW(TCustomFFmpeg(0), EAssertionFailed);
    EXPECT_THROW(TCustomFFmpeg(513), EAssertionFailed);
    EXPECT_NO_THROW(TCustomFFmpeg(1));
    EXPECT_NO_THROW(TCustomFFmpeg(512));
}

// A job that never ran counts as ended: a Stop with wait returns at once.
TEST(JobDefaults, NewJobIsIdleAndCountsAsEnded)
{
    TCustomFFmpeg job(2);
    EXPECT_FALSE(job.Running);
    EXPECT_FALSE(job.Done);
    // Both events start set, so a Stop(true) on a job that never ran finds nothing to wait for and
    // returns at once, leaving Done false.
    EXPECT_TRUE(job.JobEndedEvent->IsSet());
    EXPECT_TRUE(job.TerminateEndedEvent->IsSet());
    job.Stop(true);
    EXPECT_FALSE(job.Done);
}

// The arguments 2 500 000 and 500 000 must give 2.0, which matches their difference of 2 000 000
// read as microseconds.
TEST(JobSync, SyncInputTimeInSeconds) { EXPECT_DOUBLE_EQ(TCustomFFmpeg::SyncInputTime(2500000, 500000), 2.0); }

// A job with one empty input and output record, so Start runs its body.
class RunnableJob : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        job->InputFiles.push_back(std::make_unique<TInputFile>());
        job->OutputFiles.push_back(std::make_shared<TOutputFile>());
        // The callback checks that the sender is the job itself and records the thread it ran on,
        // so tests can tell an end on the job thread from one on the caller.
        job->TerminateCallback = [this, expected = job.get()](TCustomFFmpeg* sender) {
            EXPECT_EQ(sender, expected);
            terminateThread = std::this_thread::get_id();
            ++terminated;
        };
    }
    // A loop body like the transcode's: a pause point at the top of every round.
    void LoopingBody(int rounds)
    {
        job->TranscodeBody = [this, rounds](TCustomFFmpeg& j) {
            for (int i = 0; i < rounds; ++i) {
                // A test that pauses mid-run holds the body here until its Pause is made,
                // so a loaded machine cannot run the body to its end first.
                if (i == holdAt)
                    while (!pauseMade)
                        std::this_thread::yield();
                // A paused job waits here. StopRequested is checked right after, so a Stop that
                // releases a held job ends the loop without counting another round.
                j.PassPausePoint();
                if (j.StopRequested)
                    break;
                ++progress;
                std::this_thread::sleep_for(2ms);
            }
            // Finished is true only when every round ran without a stop request. Tests read it to
            // tell a completed body from a stopped one.
            j.Finished = !j.StopRequested;
        };
    }
    std::atomic<int> terminated{0};
    std::atomic<int> progress{0};
    // -1 matches no round, so bodies in tests that never pause never wait on pauseMade.
    std::atomic<int> holdAt{-1};
    std::atomic<bool> pauseMade{false};
    std::thread::id terminateThread;
};

// With no output file, Start fails before making a thread. It returns null, reports the message
// once through the callback and once in the log, and marks Done. A second Start calls the callback
// no more. After Reset the next Start reports again, now with the input message, which shows that
// outputs are checked before inputs.
TEST_F(JobTest, StartWithoutOutputReportsOnceThroughTheCallback)
{
    test::LogCapture log;
    int calls = 0;
    job->TerminateCallback = [&](TCustomFFmpeg*) { ++calls; };
    EXPECT_EQ(job->Start(true), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(job->ExceptionRaised);
    EXPECT_EQ(job->ExceptionMsg, "At least one output file must be specified");
    EXPECT_FALSE(job->Finished);
    EXPECT_TRUE(job->Done);
    EXPECT_TRUE(log.Contains("At least one output file must be specified"));
    EXPECT_EQ(job->Start(true), nullptr);
    EXPECT_EQ(calls, 1);
    job->Reset();
    job->OutputFiles.push_back(std::make_shared<TOutputFile>());
    job->Start(false);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(job->ExceptionMsg, "At least one input file must be specified");
}

TEST_F(RunnableJob, UnthreadedRunsTheBodyOnTheCaller)
{
    LoopingBody(3);
    EXPECT_EQ(job->Start(false), nullptr);
    EXPECT_EQ(progress, 3);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(terminateThread, std::this_thread::get_id());
    EXPECT_TRUE(job->Finished);
    EXPECT_FALSE(job->ExceptionRaised);
    EXPECT_FALSE(job->Running);
    // An output count of zero shows that Cleanup ran when the body ended on the caller.
    EXPECT_EQ(job->OutputFileCount(), 0);  // Cleanup ran
}

TEST_F(RunnableJob, StopWaitsForTheTerminateCallback)
{
    LoopingBody(1000000);
    // Start(true) only creates the thread and stores it in JobThread; the body runs once
    // thread->Start() is called.
    TConvertThread* thread = job->Start(true);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(job->JobThread, thread);
    thread->Start();
    // With a million rounds the body is still looping. Stop(true) returns only after the callback
    // has run, on the job thread, with Finished left false.
    job->Stop(true);
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(job->Finished);
    EXPECT_NE(terminateThread, std::this_thread::get_id());
}

TEST_F(RunnableJob, StopPumpsMainThreadCallsWhileWaiting)
{
    // The terminate callback hands a call to the main thread and waits for it:
    // a Stop that did not pump would never return.
    bool ranOnMain = false;
    job->TerminateCallback = [&](TCustomFFmpeg*) { RunInMainThread([&] { ranOnMain = IsMainThread(); }); };
    LoopingBody(1000000);
    job->Start(true)->Start();
    // Waiting for the first round makes sure the body is already running when Stop comes, so the
    // callback's call to the main thread has to be pumped.
    ASSERT_TRUE(test::PumpUntil([&] { return progress > 0; }));
    job->Stop(true);
    EXPECT_TRUE(ranOnMain);
}

TEST_F(RunnableJob, PauseHoldsResumeContinues)
{
    // The hold at round 3 keeps the body from running past the pause before Pause is made, so the
    // held count stays below 60 however slow the test thread is.
    holdAt = 3;
    LoopingBody(60);
    job->Start(true)->Start();
    ASSERT_TRUE(test::PumpUntil([&] { return progress >= 3; }));
    job->Pause();
    pauseMade = true;
    EXPECT_TRUE(job->Paused());
    // PauseHeldEvent is set once the body sits in PassPausePoint, so after this wait the progress
    // count can no longer move.
    ASSERT_EQ(job->PauseHeldEvent->WaitFor(10000), TWaitResult::wrSignaled);
    // Held at the top of a round: the count stands until Resume.
    const int held = progress;
    EXPECT_LT(held, 60);
    EXPECT_FALSE(job->Done);
    EXPECT_EQ(progress, held);
    job->Resume();
    // Stop(false) returns at once. The end is awaited by pumping until JobEndedEvent is set, with
    // 5 as the limit.
    job->Stop(false);
    WaitPumping([&] { return job->JobEndedEvent->IsSet(); }, 5);
    EXPECT_EQ(terminated, 1);
}

TEST_F(RunnableJob, ResumedJobRunsToItsEnd)
{
    holdAt = 2;
    LoopingBody(30);
    job->Start(true)->Start();
    ASSERT_TRUE(test::PumpUntil([&] { return progress >= 2; }));
    job->Pause();
    pauseMade = true;
    ASSERT_EQ(job->PauseHeldEvent->WaitFor(10000), TWaitResult::wrSignaled);
    EXPECT_LT(progress, 30);
    job->Resume();
    WaitPumping([&] { return job->JobEndedEvent->IsSet(); }, 5);
    EXPECT_EQ(progress, 30);
    EXPECT_TRUE(job->Finished);
    // Resume clears PauseHeldEvent again, so a later Pause can be awaited the same way.
    EXPECT_FALSE(job->PauseHeldEvent->IsSet());
}

TEST_F(RunnableJob, StopReleasesAHeldJob)
{
    LoopingBody(1000000);
    job->Start(true)->Start();
    ASSERT_TRUE(test::PumpUntil([&] { return progress >= 2; }));
    // holdAt stays -1 here, so the body never waits for pauseMade and the hold comes from Pause
    // alone.
    job->Pause();
    ASSERT_EQ(job->PauseHeldEvent->WaitFor(10000), TWaitResult::wrSignaled);
    job->Stop(true);
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(job->Finished);
}

TEST_F(RunnableJob, PauseWithoutThreadDoesNothing)
{
    job->Pause();
    EXPECT_FALSE(job->Paused());
}

TEST_F(RunnableJob, FailingStepsAreRecordedAndLaterStepsStillRun)
{
    // Both the body and the callback throw. The job goes on after the first failure: Cleanup still
    // runs before the callback, and ExceptionMsg ends up holding the later message.
    job->TranscodeBody = [](TCustomFFmpeg&) { throw FFmpegException("first failure"); };
    job->TerminateCallback = [this](TCustomFFmpeg*) {
        ++terminated;
        EXPECT_EQ(job->ExceptionMsg, "first failure");
        EXPECT_EQ(job->OutputFileCount(), 0);  // Cleanup ran before the callback
        throw FFmpegException("second failure");
    };
    job->Start(false);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(job->ExceptionRaised);
    EXPECT_FALSE(job->Finished);
    EXPECT_EQ(job->ExceptionMsg, "second failure");
}

TEST_F(RunnableJob, CodecsOpenedBeforeAFailureAreClosed)
{
    const AVCodec* codec = ff::avcodec_find_encoder_by_name("mpeg4");
    ASSERT_NE(codec, nullptr);
    AVCodecContextPtr context(ff::avcodec_alloc_context3(codec));
    TOutputStream record;
    context->width = 64;
    context->height = 48;
    context->time_base = {1, 25};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // The encoder is opened under CodecLock and then registered with AddOpenCodec. The body's
    // failure therefore leaves closing it to the job, and the checks after Start find the context
    // closed and the list empty.
    job->TranscodeBody = [&](TCustomFFmpeg& j) {
        {
            std::lock_guard lock(CodecLock);
            ASSERT_EQ(ff::avcodec_open2(context.get(), codec, nullptr), 0);
        }
        j.AddOpenCodec(j.OpenEncoderList, &record, context.get());
        throw FFmpegException("Error while opening encoder for output stream #0.0 (Video)");
    };
    job->Start(false);
    EXPECT_EQ(ff::avcodec_is_open(context.get()), 0);
    EXPECT_TRUE(job->OpenEncoderList.empty());
    EXPECT_EQ(job->ExceptionMsg, "Error while opening encoder for output stream #0.0 (Video)");
}

TEST_F(JobTest, FailedTranscodeLeavesNoEmptyOutput)
{
    ASSERT_TRUE(job->OpenInputFile(test::MediaPath("audio.wav"))) << job->LastErrMsg;
    std::string out = test::MakeScratchFolder("failed") + "/out.wav";
    ASSERT_EQ(job->OpenOutputFile(out, false), 1) << job->LastErrMsg;
    ASSERT_EQ(access(out.c_str(), F_OK), 0);
    std::string reported;
    job->TerminateCallback = [&](TCustomFFmpeg* sender) { reported = sender->ExceptionMsg; };
    job->TranscodeBody = [](TCustomFFmpeg&) { throw FFmpegException("Could not write header for output file #0"); };
    job->Start(true)->Start();
    // Waited for, not stopped: a job stopped before its thread ran runs no transcode.
    ASSERT_TRUE(test::PumpUntil([&] { return job->JobEndedEvent->IsSet(); }));
    EXPECT_EQ(reported, "Could not write header for output file #0");
    // After the failed transcode, the empty output file made by OpenOutputFile is gone and the
    // inputs are released.
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    EXPECT_EQ(job->InputFileCount(), 0);
}

TEST_F(RunnableJob, TerminateOfAJobThatNeverRan)
{
    // Terminate on a job that never started still runs the callback once, on a thread other than
    // the caller's, and leaves the job Done. A second Terminate makes no second call.
    job->Terminate(true);
    EXPECT_EQ(terminated, 1);
    EXPECT_NE(terminateThread, std::this_thread::get_id());
    EXPECT_FALSE(job->Finished);
    EXPECT_FALSE(job->ExceptionRaised);
    EXPECT_TRUE(job->Done);
    job->Terminate(true);
    EXPECT_EQ(terminated, 1);
}

TEST_F(RunnableJob, DestroyRightAfterStartWaitsForTheJob)
{
    LoopingBody(5);
    job->Start(true)->Start();
    // Destroying the job right after its thread starts waits for the body and the callback: the
    // count is already 1 once reset returns.
    job.reset();
    EXPECT_EQ(terminated, 1);
}

TEST_F(RunnableJob, OpenCodecListNewestFirst)
{
    TOutputStream a, b, c;
    // Entries go in at the front, so c comes first. Removing b twice leaves two entries, so
    // removing an entry that is not there does nothing. Null contexts are accepted, and
    // CloseOpenEncoders empties the list.
    job->AddOpenCodec(job->OpenEncoderList, &a, nullptr);
    job->AddOpenCodec(job->OpenEncoderList, &b, nullptr);
    job->AddOpenCodec(job->OpenEncoderList, &c, nullptr);
    ASSERT_EQ(job->OpenEncoderList.size(), 3u);
    EXPECT_EQ(job->OpenEncoderList.front().Stream, &c);
    job->RemoveOpenCodec(job->OpenEncoderList, &b);
    job->RemoveOpenCodec(job->OpenEncoderList, &b);
    EXPECT_EQ(job->OpenEncoderList.size(), 2u);
    job->CloseOpenEncoders(job->OpenEncoderList);
    EXPECT_TRUE(job->OpenEncoderList.empty());
}

}  // namespace
}  // namespace tessaro
