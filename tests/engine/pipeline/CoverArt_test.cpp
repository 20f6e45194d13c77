// A cover picture (a stream with the attached-picture disposition) is never
// taken for the file's video.
#include <string>
#include <vector>

#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

class CoverArtTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

// Under a video format a covered sound file converts as a plain one does:
// into its sound alone.
TEST_F(CoverArtTest, ASoundFileWithACoverConvertsAsASoundFile)
{
    const TOptions video = {{"vcodec", "mpeg4"}, {"s", "320x240"}, {"r", "25"}, {"acodec", "aac"}};
    for (const char* clip : {"audio.mp3", "cover_art.mp3", "cover_art.m4a"}) {
        SCOPED_TRACE(clip);
        const std::string out = ScratchFile("cover", "out.mp4");
        JobRun run = RunJob({test::MediaPath(clip)}, {}, out, video);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        EXPECT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const FileFacts facts = Probe(out);
        ASSERT_TRUE(facts.Opened);
        ASSERT_EQ(facts.Streams.size(), 1u);
        EXPECT_EQ(facts.Streams[0].Codec, "aac");
        EXPECT_GT(facts.Streams[0].DecodedSamples, 44100);
    }
}

// The output's video comes from a video stream, never from a cover: not
// when the cover follows the video in its file (the video's size, rate and
// picture format are the output's defaults), nor when a covered sound file
// is the first of two inputs.
TEST_F(CoverArtTest, TheVideoComesFromAVideoStreamNotFromACover)
{
    const struct {
        const char* name;
        std::vector<std::string> inputs;
        int frames;
    } cases[] = {
        {"cover after the video", {test::MediaPath("cover_video.mp4")}, 25},
        {"covered sound first", {test::MediaPath("cover_art.mp3"), test::MediaPath("video_only.mp4")}, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = ScratchFile("cover", "video.avi");
        JobRun run = RunJob(c.inputs, {}, out, {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}});
        ASSERT_TRUE(run.Opened) << run.OpenError;
        EXPECT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const FileFacts facts = Probe(out);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Width, 320);
        EXPECT_EQ(v->Height, 240);
        EXPECT_EQ(v->DecodedFrames, c.frames);
        EXPECT_NE(facts.First(AVMEDIA_TYPE_AUDIO), nullptr);
    }
}

}  // namespace
}  // namespace tessaro::pipeline_test
