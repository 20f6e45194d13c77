// Basic conversions: every frame and the whole sound arrive in the output.
#include <cmath>

#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

struct DrainCase {
    const char* name;
    const char* output;
    TOptions options;
    const char* videoCodec;
    const char* audioCodec;
};

TEST_F(ConversionTest, DrainKeepsEveryFrameAndTheWholeSound)
{
    const DrainCase cases[] = {
        {"avi", "out.avi", {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}}, "mpeg4", "mp3"},
        {"mp4", "out.mp4", {{"vcodec", "libx264"}, {"acodec", "aac"}}, "h264", "aac"},
    };
    const FileFacts source = Probe(test::MediaPath("h264_aac.mp4"));
    const StreamFacts* sv = source.First(AVMEDIA_TYPE_VIDEO);
    const StreamFacts* sa = source.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(sv && sa);
    const double sourceSound = static_cast<double>(sa->DecodedSamples) / sa->SampleRate;
    for (const DrainCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = ScratchFile("drain", c.output);
        JobRun run = RunJob({test::MediaPath("h264_aac.mp4")}, {}, out, c.options);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        EXPECT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        EXPECT_TRUE(run.Job->Finished);
        const FileFacts facts = Probe(out);
        ASSERT_TRUE(facts.Opened);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
        const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(v && a);
        EXPECT_EQ(v->Codec, c.videoCodec);
        EXPECT_EQ(a->Codec, c.audioCodec);
        EXPECT_EQ(v->DecodedFrames, sv->DecodedFrames);
        EXPECT_EQ(v->Packets, sv->DecodedFrames);
        // Nothing is lost; what comes on top is the last frame's padding and
        // the encoder's own start delay (at most a frame each).
        const double sound = static_cast<double>(a->DecodedSamples) / a->SampleRate;
        const double frame = 1152.0 / a->SampleRate;
        EXPECT_GE(sound, sourceSound - 1e-3);
        EXPECT_LE(sound, sourceSound + 2 * frame);
    }
}

// A camera's full-range MJPEG (white 255, grey 128) into H.264 with no pixel
// format asked: the output is the limited range players expect, white 235
// and grey 126, by either path.
TEST_F(ConversionTest, FullRangePicturesArriveInLimitedRange)
{
    const TOptions ways[] = {{}, {{"vfilters", "null"}}};
    for (const TOptions& way : ways) {
        SCOPED_TRACE(way.empty() ? "scaler" : "filters");
        const std::string out = ScratchFile("range", "out.mp4");
        TOptions options = {{"vcodec", "libx264"}, {"crf", "10"}, {"an", "1"}};
        options.insert(options.end(), way.begin(), way.end());
        JobRun run = RunJob({test::MediaPath("marked_mjpeg_full_range.avi")}, {}, out, options);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const LumaPictures pictures = DecodeLuma(out);
        ASSERT_GT(pictures.Planes.size(), 15u);
        const int w = pictures.Width, h = pictures.Height;
        // The first picture is a flash; half a second in, the grey field.
        EXPECT_NEAR(pictures.Planes[0][(h / 2) * w + w / 2], 235, 3);
        EXPECT_NEAR(pictures.Planes[15][(h - 10) * w + w - 10], 126, 3);
    }
}

}  // namespace
}  // namespace tessaro::pipeline_test
