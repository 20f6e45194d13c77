#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ConverterTestSupport.h"

namespace tessaro {
namespace {

using namespace std::chrono_literals;

// The owner of the handlers, freed right after the component, as a form is.
struct FakeForm {
    int Calls = 0;
};

std::atomic<int> handlerCalls{0};

// Terminate events wait for the main thread, which does not pump until the
// component and its form are gone: none of them may reach the form then.
// Run under -DTESSARO_SANITIZE=address, a late delivery shows as a use after free.
TEST(ConverterDestruction, PendingTerminateEventsNeverReachAFreedOwner)
{
    test::BindConverterLibraries();
    const std::string scratch = test::MakeScratchFolder("converter-destroy");
    auto form = std::make_unique<FakeForm>();
    auto converter = std::make_unique<TFFConverter>();
    FakeForm* owner = form.get();
    converter->OnTerminate = [owner](TCustomFFConverter*, const TTerminateInfo&) {
        ++handlerCalls;
        ++owner->Calls;
    };
    converter->OnProgress = [owner](TCustomFFConverter*, PProgressInfo) { ++owner->Calls; };
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(converter->AddTask(test::MediaPath("audio.wav"), nullptr), i) << converter->LastErrMsg;
        ASSERT_TRUE(converter->SetOutputFile(i, scratch + "/o" + std::to_string(i) + ".wav", nullptr));
        converter->Tasks.Items(i)->TranscodeBody = [](TCustomFFmpeg& job) { job.Finished = true; };
    }
    // The last task is still converting, and reporting progress, when the component goes.
    TEvent lastRunning;
    converter->Tasks.Items(2)->TranscodeBody = [&lastRunning](TCustomFFmpeg& job) {
        lastRunning.SetEvent();
        while (!job.StopRequested) {
            job.ProgressCallback(&job, 0, 1, 1, 1, 1, 1, 1, 1);
            std::this_thread::sleep_for(1ms);
        }
    };
    converter->StartTask(3);
    // Waits that do not run main-thread calls.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(converter->Tasks.Items(i)->JobEndedEvent->WaitFor(10000), TWaitResult::wrSignaled);
        ASSERT_TRUE(converter->Tasks.Items(i)->Done);
    }
    ASSERT_EQ(lastRunning.WaitFor(10000), TWaitResult::wrSignaled);
    ASSERT_EQ(handlerCalls, 0);  // still waiting for the main thread

    converter.reset();
    form.reset();
    // Whatever was still queued for the main thread runs now.
    ProcessMessages();
    EXPECT_EQ(handlerCalls, 0);
}

}  // namespace
}  // namespace tessaro
