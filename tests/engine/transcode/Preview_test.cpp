/*
 * Tests the job's preview window path with a factory, installed in SetUp, that makes
 * FakePreviewWindow objects. Each fake counts its creation, destruction and frames into one shared
 * FakeWindowLog and notes whether every call ran on the main thread. ShowFromWorker calls
 * ShowPreviewFrame from a separate thread while the test thread pumps the main loop, so window
 * calls can be served on the main thread. The tests cover window creation on the first frame,
 * captions built from the timestamp, closing by the user or by clearing the flag, cleanup, two
 * jobs with separate windows, and the case with no factory.
 */
#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "platform/core/MainThread.h"

namespace tessaro {
namespace {

// Stands in for the window layer's preview window; records what it was shown.
struct FakeWindowLog {
    int created = 0;
    int destroyed = 0;
    int frames = 0;
    int width = 0, height = 0;
    std::string caption;
    // Starts true and is ANDed on every call, so a single call off the main thread leaves it
    // false.
    bool onMainThread = true;
};

class FakePreviewWindow : public IPreviewWindow {
public:
    FakePreviewWindow(FakeWindowLog& log, std::atomic<bool>& userClosed) : log_(log), userClosed_(userClosed)
    {
        ++log_.created;
        log_.onMainThread &= IsMainThread();
    }
    ~FakePreviewWindow() override
    {
        ++log_.destroyed;
        log_.onMainThread &= IsMainThread();
    }
    void ShowFrame(const TBitmap& frame, const std::string& caption) override
    {
        log_.onMainThread &= IsMainThread();
        // The size is taken from the first frame only; later frames just update the caption and
        // the count.
        if (log_.frames++ == 0) {
            log_.width = frame.Width();
            log_.height = frame.Height();
        }
        log_.caption = caption;
    }
    // Reads the test's shared flag, so a test simulates the user closing the window by setting
    // userClosed.
    bool UserClosed() const override { return userClosed_; }

private:
    FakeWindowLog& log_;
    std::atomic<bool>& userClosed_;
};

class PreviewTest : public test::JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        // The factory captures the fixture through this; TearDown clears it so no later test
        // builds windows against a destroyed fixture.
        TCustomFFmpeg::SetPreviewWindowFactory(
            [this] { return std::make_unique<FakePreviewWindow>(windows, userClosed); });
        // Only the window flag is set, so previews go to a window.
        job->SetPreviewFlagsLocked(PreviewWindowFlag);
    }
    void TearDown() override { TCustomFFmpeg::SetPreviewWindowFactory(nullptr); }

    // Runs Show on a worker while the main thread pumps, as a job thread would.
    bool ShowFromWorker(TCustomFFmpeg& j, int64_t pts)
    {
        // launch::async runs the call on a new thread; the lambda captures by reference, so frame
        // and j must outlive the wait below.
        auto result = std::async(std::launch::async, [&] { return j.ShowPreviewFrame(frame, 1, pts); });
        // Polls the future without blocking while WaitPumping runs the main loop, so window work
        // posted by the worker gets done.
        WaitPumping([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5);
        // get returns the result or rethrows whatever ShowPreviewFrame threw.
        return result.get();
    }

    TBitmap frame{320, 240};
    FakeWindowLog windows;
    std::atomic<bool> userClosed{false};
};

TEST_F(PreviewTest, FirstFrameOpensAWindowOfItsSize)
{
    // 61500000 µs is 61.5 s, shown as 00:01:01.500.
    EXPECT_TRUE(ShowFromWorker(*job, 61500000));
    EXPECT_EQ(windows.created, 1);
    EXPECT_EQ(windows.width, 320);
    EXPECT_EQ(windows.height, 240);
    EXPECT_EQ(windows.caption, "00:01:01.500");
    // 3723004000 µs is 3723.004 s, that is 1 h 2 min 3.004 s.
    EXPECT_TRUE(ShowFromWorker(*job, 3723004000));
    EXPECT_EQ(windows.created, 1);
    EXPECT_EQ(windows.caption, "01:02:03.004");
    EXPECT_TRUE(windows.onMainThread);
}

TEST_F(PreviewTest, ClosedByTheUserStaysClosed)
{
    EXPECT_TRUE(ShowFromWorker(*job, 0));
    userClosed = true;
    // After the user closed it, the next frame returns false, clears the window flag and destroys
    // the window.
    EXPECT_FALSE(ShowFromWorker(*job, 100000));
    EXPECT_EQ(job->PreviewFlagsLocked() & PreviewWindowFlag, 0);
    EXPECT_EQ(windows.destroyed, 1);
    // With the flag cleared no new window is made, and the frame count stays at the single frame
    // shown before closing.
    EXPECT_FALSE(ShowFromWorker(*job, 200000));
    EXPECT_EQ(windows.created, 1);
    EXPECT_EQ(windows.frames, 1);
}

TEST_F(PreviewTest, ClearedFlagClosesOnTheNextFrame)
{
    EXPECT_TRUE(ShowFromWorker(*job, 0));
    // Switching to the bitmap flag drops the window flag.
    job->SetPreviewFlagsLocked(PreviewBitmapFlag);
    EXPECT_EQ(windows.destroyed, 0);  // the setter leaves the window to the job
    EXPECT_FALSE(ShowFromWorker(*job, 100000));
    EXPECT_EQ(windows.destroyed, 1);
}

TEST_F(PreviewTest, CleanupClosesTheWindowOnTheMainThread)
{
    EXPECT_TRUE(ShowFromWorker(*job, 0));
    // Cleanup runs on a worker so that the main-thread pump can serve the window's destruction.
    auto done = std::async(std::launch::async, [&] { job->Cleanup(); });
    WaitPumping([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5);
    EXPECT_EQ(windows.destroyed, 1);
    EXPECT_TRUE(windows.onMainThread);
    EXPECT_EQ(job->Previewer, nullptr);
}

TEST_F(PreviewTest, TwoJobsTwoWindows)
{
    // A second job with its own preview state; destroying it closes only its own window.
    auto second = std::make_unique<TCustomFFmpeg>(1);
    second->Reset();
    second->SetPreviewFlagsLocked(PreviewWindowFlag);
    EXPECT_TRUE(ShowFromWorker(*job, 0));
    EXPECT_TRUE(ShowFromWorker(*second, 0));
    EXPECT_EQ(windows.created, 2);
    second.reset();
    EXPECT_EQ(windows.destroyed, 1);
    EXPECT_TRUE(ShowFromWorker(*job, 100000));
}

TEST_F(PreviewTest, NoFactoryNoWindow)
{
    // Without a factory, ShowPreviewFrame returns false and drops the window flag.
    TCustomFFmpeg::SetPreviewWindowFactory(nullptr);
    EXPECT_FALSE(ShowFromWorker(*job, 0));
    EXPECT_EQ(job->PreviewFlagsLocked() & PreviewWindowFlag, 0);
}

}  // namespace
}  // namespace tessaro
