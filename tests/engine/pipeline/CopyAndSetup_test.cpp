// Stream copy, and set-up errors that reach the job's terminate text.
#include <fstream>

#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

class CopyTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

TEST_F(CopyTest, AviToAviCopyKeepsEveryPacket)
{
    const std::string out = ScratchFile("copy", "copy.avi");
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out, {{"vcodec", "copy"}, {"acodec", "copy"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    EXPECT_TRUE(run.Job->Finished);
    const FileFacts source = Probe(test::MediaPath("mpeg4_mp3.avi"), false);
    const FileFacts copy = Probe(out, false);
    ASSERT_EQ(copy.Streams.size(), source.Streams.size());
    for (size_t i = 0; i < source.Streams.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy.Streams[i].Codec, source.Streams[i].Codec);
        EXPECT_EQ(copy.Streams[i].Packets, source.Streams[i].Packets);
        EXPECT_EQ(copy.Streams[i].KeyPackets, source.Streams[i].KeyPackets);
    }
}

TEST_F(CopyTest, Mp4CopyOfBFramesKeepsEveryPacket)
{
    const std::string out = ScratchFile("copy", "copy.mp4");
    JobRun run = RunJob({test::MediaPath("h264_aac.mp4")}, {}, out, {{"vcodec", "copy"}, {"acodec", "copy"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const FileFacts source = Probe(test::MediaPath("h264_aac.mp4"));
    const FileFacts copy = Probe(out);
    const StreamFacts* v = copy.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Packets, source.First(AVMEDIA_TYPE_VIDEO)->Packets);
    EXPECT_EQ(v->DecodedFrames, source.First(AVMEDIA_TYPE_VIDEO)->DecodedFrames);
    EXPECT_EQ(copy.First(AVMEDIA_TYPE_AUDIO)->Packets, source.First(AVMEDIA_TYPE_AUDIO)->Packets);
}

class SetupErrorTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

TEST_F(SetupErrorTest, MessagesReachTheTerminateText)
{
    struct Case {
        const char* name;
        TOptions options;
        bool hook;
        const char* message;
    };
    const Case cases[] = {
        {"maps", {{"map", "0.0"}}, false, "Number of stream maps must match number of output streams"},
        {"missing stream", {{"map", "0.5"}, {"map", "0.1"}}, false, "Could not find input stream #0.5"},
        {"missing sync stream", {{"map", "0.0:0.7"}, {"map", "0.1"}}, false, "Could not find sync stream #0.7"},
        {"type mismatch", {{"map", "0.1"}, {"map", "0.0"}}, false,
         "Codec type mismatch for mapping #0.1 (Audio) -> #0.0 (Video)"},
        {"copy and hook", {{"vcodec", "copy"}}, true,
         "-vcodec copy and CustomHook are incompatible (frames are not decoded)"},
        {"copy and volume", {{"acodec", "copy"}, {"vol", "512"}}, false,
         "-acodec copy and -vol are incompatible (frames are not decoded)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = ScratchFile("setup", "out.avi");
        JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out, c.options, false, false);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        std::string terminateText;
        bool terminated = false;
        run.Job->TerminateCallback = [&](TCustomFFmpeg* job) {
            terminated = true;
            terminateText = job->ExceptionMsg;
        };
        if (c.hook)
            run.Job->HookCallback = [](TCustomFFmpeg*, TBitmap*, int, int64_t, bool&, bool&) {};
        run.Job->Start(false);
        EXPECT_TRUE(terminated);
        EXPECT_TRUE(run.Job->ExceptionRaised);
        EXPECT_EQ(terminateText, c.message);
        EXPECT_FALSE(run.Job->Finished);
        // Nothing was written: the empty output is removed by the job.
        EXPECT_FALSE(std::ifstream(out).good());
    }
}

TEST_F(SetupErrorTest, MapsChooseAndSyncStreams)
{
    LogCapture log(llVerbose);
    const std::string out = ScratchFile("setup", "mapped.avi");
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                        {{"map", "0.0"}, {"map", "0.1:0.0"}, {"vcodec", "mpeg4"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    EXPECT_TRUE(log.Contains("Stream mapping:"));
    EXPECT_TRUE(log.Contains("  Stream #0.0 -> #0.0 (Video)"));
    EXPECT_TRUE(log.Contains("  Stream #0.1 -> #0.1 (Audio)"));
    EXPECT_TRUE(log.Contains(" [sync #0.0 (Audio)]"));
}

}  // namespace
}  // namespace tessaro::pipeline_test
