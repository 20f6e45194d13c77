// The frame hook and the preview bitmap on the job's video path.
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

// Fixture for the hook tests: SetUp binds the converter libraries before each test, and Prepared
// opens a job on the mpeg4_mp3.avi clip that encodes mpeg4 at qscale 2 with the sound dropped; the
// tests attach their callbacks and then call Start themselves.
class HookTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }

    JobRun Prepared(const std::string& out)
    {
        JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                            {{"vcodec", "mpeg4"}, {"qscale", "2"}, {"an", "1"}}, false, false);
        // EXPECT rather than ASSERT, because a googletest ASSERT cannot return from a function
        // that returns a value; callers still see the failure through run.Opened.
        EXPECT_TRUE(run.Opened) << run.OpenError;
        return run;
    }
};

// Averages the first output picture's luma over Width by Height samples, stepping rows by the
// stored line size, which may be wider than Width, so row padding is never counted.
int MeanLuma(const StreamFacts& v)
{
    long sum = 0;
    const int ls = v.FirstPictureLinesize[0];
    for (int y = 0; y < v.Height; ++y)
        for (int x = 0; x < v.Width; ++x)
            sum += v.FirstPicture[y * ls + x];
    // Integer division truncates, so an all-white picture stays at or a little under its sample
    // value.
    return static_cast<int>(sum / (v.Width * v.Height));
}

// Clears every hook bitmap to white; the output's first picture must then be nearly white, and
// frameNumber == calls shows that hook numbers start at 1 and rise by one per call.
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

// 854 is not a multiple of eight: the last 14 columns, 840 to 853, are read on the first call
// only, because stopHook ends the calls and update = false leaves the picture as it was.
TEST_F(HookTest, WidthNotAMultipleOfEight_HookBitmapKeepsTheRightHandColumns)
{
    JobRun run = RunJob({test::MediaPath("wide_854x480.mp4")}, {}, ScratchFile("hook", "wide.avi"),
                        {{"vcodec", "mpeg4"}}, false, false);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    // The clip's diagonal ramp makes every column average mid-grey.
    std::vector<double> columns;
    run.Job->HookCallback = [&](TCustomFFmpeg*, TBitmap* bitmap, int, int64_t, bool& update, bool& stopHook) {
        for (int x = bitmap->Width() - 14; x < bitmap->Width(); ++x) {
            double sum = 0;
            for (int y = 0; y < bitmap->Height(); ++y)
                sum += bitmap->Pixel(x, y) >> 8 & 0xFF;
            columns.push_back(sum / bitmap->Height());
        }
        update = false;
        stopHook = true;
    };
    run.Job->Start(false);
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    ASSERT_EQ(columns.size(), 14u);
    for (size_t i = 0; i < columns.size(); ++i)
        EXPECT_GT(columns[i], 60) << "column " << 840 + i;
}

// Runs the same clip first without a hook, as a reference for the picture that a failing hook must
// leave untouched.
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
    // The first call clears and sets update and then throws, so the clear must not reach the
    // output; the second call succeeds and sets stopHook, so there is no third call.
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
    // The exception does not fail the job; it is only logged with its message.
    EXPECT_TRUE(log.Contains("Error occurs OnCustomHook: hook broke"));
    const FileFacts before = Probe(plain);
    const FileFacts after = Probe(out);
    ASSERT_TRUE(after.First(AVMEDIA_TYPE_VIDEO));
    // Every frame time is still written, so neither the failure nor the stop drops a picture.
    EXPECT_EQ(after.First(AVMEDIA_TYPE_VIDEO)->DecodedFrames, kMpeg4Mp3AviFrameTimes);
    // The first frame (whose hook raised) is the unedited picture.
    EXPECT_NEAR(MeanLuma(*after.First(AVMEDIA_TYPE_VIDEO)), MeanLuma(*before.First(AVMEDIA_TYPE_VIDEO)), 3);
}

// A clip stored 320x180 that players turn a quarter clockwise: the hook sees
// the upright 180x320 picture (its white square top-left, columns 9-53 and
// rows 16-95), and what it paints lands there in the output.
TEST_F(HookTest, HookSeesAndEditsTheUprightPicture)
{
    const std::string out = ScratchFile("hook", "upright.avi");
    JobRun run = RunJob({test::MediaPath("marked_rotate_90.mp4")}, {}, out,
                        {{"vcodec", "mpeg4"}, {"qscale", "2"}, {"an", "1"}}, false, false);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    int width = 0, height = 0, squareGreen = -1, belowGreen = -1;
    run.Job->HookCallback = [&](TCustomFFmpeg*, TBitmap* bitmap, int frameNumber, int64_t, bool& update, bool&) {
        width = bitmap->Width();
        height = bitmap->Height();
        // Samples the picture only once it has the upright size: (30, 50) lies inside the white
        // square and (30, 200) lies below it.
        if (frameNumber == 15 && width == 180 && height == 320) {
            squareGreen = bitmap->Pixel(30, 50) >> 8 & 0xFF;
            belowGreen = bitmap->Pixel(30, 200) >> 8 & 0xFF;
        }
        // Painted on every frame, so picture 15 of the output carries the black corner.
        bitmap->FillRect({120, 260, 180, 320}, 0);  // the bottom-right corner black
        update = true;
    };
    run.Job->Start(false);
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    EXPECT_EQ(width, 180);
    EXPECT_EQ(height, 320);
    EXPECT_GT(squareGreen, 200);
    EXPECT_LT(belowGreen, 160);
    const LumaPictures pictures = DecodeLuma(out);
    ASSERT_GT(pictures.Planes.size(), 15u);
    ASSERT_EQ(pictures.Width, 180);
    ASSERT_EQ(pictures.Height, 320);
    const std::vector<uint8_t>& plane = pictures.Planes[15];
    // The planes are packed at 180 samples per row, so the index is y * 180 + x: (160, 300) lies
    // in the blackened corner, (60, 300) lies left of it, and (30, 50) is the square, which shows
    // the orientation is kept.
    EXPECT_LT(plane[300 * 180 + 160], 40);
    EXPECT_GT(plane[300 * 180 + 60], 100);
    EXPECT_GT(plane[50 * 180 + 30], 200);
}

// With an interval of 0 a preview comes with every written picture; an interval longer than the
// whole run leaves only the first picture's preview.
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
    // One per written picture, named by the picture it shows: the first also
    // stands in for the clip's missing second one.
    cases[0].frameNumbers.push_back(1);
    // The list becomes 1, 1, 2, ..., kMpeg4Mp3AviPictures, where the first picture is written
    // twice.
    for (int n = 1; n <= kMpeg4Mp3AviPictures; ++n)
        cases[0].frameNumbers.push_back(n);
    for (auto& c : cases) {
        SCOPED_TRACE(c.interval_us);
        const std::string out = ScratchFile("hook", "preview.avi");
        JobRun run = Prepared(out);
        std::vector<int> numbers;
        run.Job->PreviewInterval = c.interval_us;
        run.Job->SetPreviewFlags(PreviewBitmapFlag);
        run.Job->PreviewCallback = [&](TCustomFFmpeg*, TBitmap* bitmap, int frameNumber, int64_t) {
            // The preview bitmap always has the clip's 320x240 size, whatever the interval.
            EXPECT_EQ(bitmap->Width(), 320);
            EXPECT_EQ(bitmap->Height(), 240);
            numbers.push_back(frameNumber);
        };
        run.Job->Start(false);
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        EXPECT_EQ(numbers, c.frameNumbers);
    }
}

// Pictures of a combed clip: the left half progressive (a ramp down the rows,
// so both fields agree), the right half combed (fields of 60 and 200, as an
// edge that moved between the two fields).
constexpr int kCombedSize = 64;

// For odd rows of the right half the field difference is |2 * 200 - 60 - 60| / 2 = 140, which is
// the value the unfiltered test expects.
int CombedLuma(int x, int y) { return x < kCombedSize / 2 ? 40 + 2 * y : (y & 1) ? 200 : 60; }

// Writes a YUV4MPEG2 file at 64x64 and 25 fps, flagged interlaced top field first; each FRAME
// holds the 4096 luma samples and then 2048 bytes of 128, which are the two neutral 32x32 chroma
// planes of 4:2:0.
void WriteCombedClip(const std::string& path, int frames)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "YUV4MPEG2 W" << kCombedSize << " H" << kCombedSize << " F25:1 It A1:1 C420jpeg\n";
    for (int n = 0; n < frames; ++n) {
        file << "FRAME\n";
        for (int y = 0; y < kCombedSize; ++y)
            for (int x = 0; x < kCombedSize; ++x)
                file.put(static_cast<char>(CombedLuma(x, y)));
        file << std::string(kCombedSize * kCombedSize / 2, static_cast<char>(128));
    }
}

struct CombedFacts {
    int ChangedProgressive = 0;  // luma samples of the left half that differ from the source
    int ChangedKeptField = 0;    // even-row samples of the right half that differ
    int ChangedChroma = 0;
    double FieldDifference = 0;  // right half: mean |odd row - mean of its neighbours|
};

// Compares the first output picture with CombedLuma and measures how much the right half's odd
// rows still comb against their even neighbours.
CombedFacts MeasureCombed(const StreamFacts& v)
{
    CombedFacts facts;
    const int ls = v.FirstPictureLinesize[0];
    auto luma = [&](int x, int y) { return static_cast<int>(v.FirstPicture[static_cast<size_t>(y) * ls + x]); };
    // Counts samples rather than rows: the last row, 63, has no row below it, so 31 odd rows times
    // 32 columns, 992 in all, are averaged.
    int rows = 0;
    for (int y = 0; y < kCombedSize; ++y)
        for (int x = 0; x < kCombedSize; ++x) {
            if (x < kCombedSize / 2)
                facts.ChangedProgressive += luma(x, y) != CombedLuma(x, y);
            else if ((y & 1) == 0)
                facts.ChangedKeptField += luma(x, y) != CombedLuma(x, y);
            else if (y + 1 < kCombedSize) {
                facts.FieldDifference += std::abs(2 * luma(x, y) - luma(x, y - 1) - luma(x, y + 1)) / 2.0;
                ++rows;
            }
        }
    facts.FieldDifference /= rows;
    // The chroma planes are read as if stored right after the 64 luma rows, one after the other,
    // each 32 rows at the second line size.
    const size_t chroma = static_cast<size_t>(kCombedSize) * ls;
    const int cls = v.FirstPictureLinesize[1];
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < kCombedSize / 2; ++y)
            for (int x = 0; x < kCombedSize / 2; ++x)
                facts.ChangedChroma +=
                    v.FirstPicture[chroma + static_cast<size_t>(p * kCombedSize / 2 + y) * cls + x] != 128;
    return facts;
}

// Encodes rawvideo so that every difference comes from deinterlacing alone: the progressive half,
// the kept even rows and the chroma must stay exact, and only the odd combed rows may change.
TEST_F(HookTest, DeinterlaceSmoothsCombingAndLeavesProgressiveRowsAlone)
{
    const std::string combed = ScratchFile("deinterlace", "combed.y4m");
    WriteCombedClip(combed, 3);
    for (bool deinterlace : {false, true}) {
        SCOPED_TRACE(deinterlace);
        const std::string out = ScratchFile("deinterlace", "out.avi");
        TOptions options = {{"vcodec", "rawvideo"}};
        if (deinterlace)
            options.push_back({"deinterlace", "1"});
        JobRun run = RunJob({combed}, {}, out, options);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const FileFacts facts = Probe(out);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
        ASSERT_TRUE(v && !v->FirstPicture.empty());
        ASSERT_EQ(v->Width, kCombedSize);
        ASSERT_EQ(v->Height, kCombedSize);
        EXPECT_EQ(v->DecodedFrames, 3);
        const CombedFacts measured = MeasureCombed(*v);
        EXPECT_EQ(measured.ChangedProgressive, 0);
        EXPECT_EQ(measured.ChangedKeptField, 0);
        EXPECT_EQ(measured.ChangedChroma, 0);
        // Filtering has to cut the unfiltered field difference of 140 to under a third.
        if (deinterlace)
            EXPECT_LT(measured.FieldDifference, 140 / 3.0);  // (-1 4 2 4 -1)/8 leaves 35
        else
            EXPECT_DOUBLE_EQ(measured.FieldDifference, 140);  // the output is lossless
    }
}

// Deinterlacing a real clip must keep its frame count: no picture is dropped or doubled.
TEST_F(HookTest, DeinterlaceRunsOnEveryPicture)
{
    const std::string out = ScratchFile("hook", "deinterlaced.avi");
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                        {{"vcodec", "mpeg4"}, {"deinterlace", "1"}, {"an", "1"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const FileFacts facts = Probe(out);
    ASSERT_TRUE(facts.First(AVMEDIA_TYPE_VIDEO));
    EXPECT_EQ(facts.First(AVMEDIA_TYPE_VIDEO)->DecodedFrames, kMpeg4Mp3AviFrameTimes);
}

}  // namespace
}  // namespace tessaro::pipeline_test
