// Subtitles are decoded and encoded again, with their times.
#include <fstream>

#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

TEST(SubtitleTest, SubRipToAssKeepsEveryCueAndItsTime)
{
    test::BindConverterLibraries();
    const std::string source = ScratchFile("subtitle", "cues.srt");
    {
        std::ofstream out(source);
        out << "1\n00:00:00,500 --> 00:00:01,500\nFirst line\n\n"
               "2\n00:00:02,000 --> 00:00:03,250\nSecond line\n\n"
               "3\n00:00:04,000 --> 00:00:04,800\nThird line\n\n";
    }
    const std::string out = ScratchFile("subtitle", "cues.ass");
    JobRun run = RunJob({source}, {}, out, {{"scodec", "ass"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const FileFacts facts = Probe(out, false);
    const StreamFacts* s = facts.First(AVMEDIA_TYPE_SUBTITLE);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Packets, 3);
    EXPECT_NEAR(s->Start, 0.5, 0.011);
    EXPECT_NEAR(s->End, 4.8, 0.011);
}

}  // namespace
}  // namespace tessaro::pipeline_test
