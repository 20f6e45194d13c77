// The frame hook and the preview bitmap on the job's video path.
#include <stdexcept>
#include <vector>

#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

class HookTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }

    JobRun Prepared(const std::string& out)
    {
        JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                            {{"vcodec", "mpeg4"}, {"qscale", "2"}, {"an", "1"}}, false, false);
        EXPECT_TRUE(run.Opened) << run.OpenError;
        return run;
    }
};

int MeanLuma(const StreamFacts& v)
{
    long sum = 0;
    const int ls = v.FirstPictureLinesize[0];
    for (int y = 0; y < v.Height; ++y)
        for (int x = 0; x < v.Width; ++x)
            sum += v.FirstPicture[y * ls + x];
    return static_cast<int>(sum / (v.Width * v.Height));
}

TEST_F(HookTest, EditedBitmapReachesTheOutput)
{
    const std::string out = ScratchFile("hook", "white.avi");
    JobRun run = Prepared(out);
    int calls = 0;
    run.Job->HookCallback = [&](TCustomFFmpeg*, TBitmap* bitmap, int frameNumber, int64_t, bool& update, bool&) {
        ++calls;
        EXPECT_EQ(frameNumber, calls);
        bitmap->Clear(0xFFFFFF);
        update = true;
    };
    run.Job->Start(false);
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    EXPECT_EQ(calls, 60);
    const FileFacts facts = Probe(out);
    const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(v && !v->FirstPicture.empty());
    EXPECT_GT(MeanLuma(*v), 230);
}

TEST_F(HookTest, FailingHookKeepsTheFrameAndStopHookEndsTheCalls)
{
    LogCapture log(llVerbose);
    const std::string plain = ScratchFile("hook", "plain.avi");
    {
        JobRun run = Prepared(plain);
        run.Job->Start(false);
        ASSERT_FALSE(run.Job->ExceptionRaised);
    }
    const std::string out = ScratchFile("hook", "raised.avi");
    JobRun run = Prepared(out);
    int calls = 0;
    run.Job->HookCallback = [&](TCustomFFmpeg*, TBitmap* bitmap, int, int64_t, bool& update, bool& stopHook) {
        ++calls;
        bitmap->Clear(0xFFFFFF);
        update = true;
        if (calls == 1)
            throw std::runtime_error("hook broke");
        stopHook = true;
    };
    run.Job->Start(false);
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(log.Contains("Error occurs OnCustomHook: hook broke"));
    const FileFacts before = Probe(plain);
    const FileFacts after = Probe(out);
    ASSERT_TRUE(after.First(AVMEDIA_TYPE_VIDEO));
    EXPECT_EQ(after.First(AVMEDIA_TYPE_VIDEO)->DecodedFrames, 60);
    // The first frame (whose hook raised) is the unedited picture.
    EXPECT_NEAR(MeanLuma(*after.First(AVMEDIA_TYPE_VIDEO)), MeanLuma(*before.First(AVMEDIA_TYPE_VIDEO)), 3);
}

TEST_F(HookTest, PreviewBitmapsArriveAtTheInterval)
{
    // Every picture takes longer than a microsecond; no run of the clip lasts a thousand seconds.
    struct {
        int64_t interval_us;
        std::vector<int> frameNumbers;
    } cases[] = {
        {0, {}},
        {1000000000, {1}},
    };
    for (int n = 1; n <= 60; ++n)
        cases[0].frameNumbers.push_back(n);
    for (auto& c : cases) {
        SCOPED_TRACE(c.interval_us);
        const std::string out = ScratchFile("hook", "preview.avi");
        JobRun run = Prepared(out);
        std::vector<int> numbers;
        run.Job->PreviewInterval = c.interval_us;
        run.Job->SetPreviewFlags(PreviewBitmapFlag);
        run.Job->PreviewCallback = [&](TCustomFFmpeg*, TBitmap* bitmap, int frameNumber, int64_t) {
            EXPECT_EQ(bitmap->Width(), 320);
            EXPECT_EQ(bitmap->Height(), 240);
            numbers.push_back(frameNumber);
        };
        run.Job->Start(false);
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        EXPECT_EQ(numbers, c.frameNumbers);
    }
}

TEST_F(HookTest, DeinterlaceRunsOnEveryPicture)
{
    const std::string out = ScratchFile("hook", "deinterlaced.avi");
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                        {{"vcodec", "mpeg4"}, {"deinterlace", "1"}, {"an", "1"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const FileFacts facts = Probe(out);
    ASSERT_TRUE(facts.First(AVMEDIA_TYPE_VIDEO));
    EXPECT_EQ(facts.First(AVMEDIA_TYPE_VIDEO)->DecodedFrames, 60);
}

}  // namespace
}  // namespace tessaro::pipeline_test
