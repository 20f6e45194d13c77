// The timing of a join converted into one output at a rate of its own:
// after the join point each member's pictures show at their own times, and
// its sound stays with them.
#include <cmath>

#include "CountedPictures.h"
#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

using test::ReadCounted;
using test::TCountedReading;

class JoinTimingTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

// A 25 fps MP4 whose sound lasts 80 ms past its 3 s of pictures, then a
// 29.97 fps AVI numbered from 10000, into 25 fps: the join point is where
// the first member's sound ends, the gap up to it shows its last picture.
TEST_F(JoinTimingTest, EachMembersPicturesSitAtTheirOwnTimesAfterTheJoinPoint)
{
    const std::string first = test::MediaPath("counted_25fps.mp4"), second = test::MediaPath("counted_2997fps.avi");
    const std::string out = ScratchFile("join", "joined.mp4");
    JobRun run = RunJob({first, second}, {}, out,
                        {{"vcodec", "libx264"}, {"acodec", "aac"}, {"r", "25"}, {"s", "320x180"}}, true);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;

    const FileFacts firstFacts = Probe(first);
    const StreamFacts* firstSound = firstFacts.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(firstSound);
    const double join = std::max(3.0, static_cast<double>(firstSound->DecodedSamples) / firstSound->SampleRate);
    ASSERT_GT(join, 3.07);

    const TCountedReading sources[] = {ReadCounted(first), ReadCounted(second)};
    ASSERT_EQ(sources[0].Pictures.size(), 75u);
    ASSERT_GT(sources[1].Pictures.size(), 80u);
    const TCountedReading joined = ReadCounted(out);
    ASSERT_TRUE(joined.Opened);
    // The AVI's last picture lasts one picture time at 29.97 fps.
    const double secondEnd = sources[1].Pictures.back().Time + 1001.0 / 30000;
    EXPECT_EQ(static_cast<int>(joined.Pictures.size()), static_cast<int>(std::floor((join + secondEnd) * 25 + 0.5)));
    for (size_t n = 0; n < joined.Pictures.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "output picture " << n << ", join point " << join);
        const int slot = static_cast<int>(n);
        int expected = slot < 75 ? slot : test::NumberInSlot(sources[1], slot, 25, join);
        if (expected < 0)
            expected = 74;  // the first member's last picture, on until the next member's first
        // A slot that a millisecond's move of the join point would change may show either.
        const int early = test::NumberInSlot(sources[1], slot, 25, join - 0.001);
        if (slot >= 75 && joined.Pictures[n].Number == early && early >= 0)
            expected = early;
        EXPECT_EQ(joined.Pictures[n].Number, expected);
        // No gap: one picture every 40 ms.
        EXPECT_NEAR(joined.Pictures[n].Time - joined.VideoStart, n / 25.0, 0.001);
    }

    // Sound and pictures keep each member's own offset, within half an
    // output picture: a beep in every second of each member.
    ASSERT_EQ(sources[0].BeepTimes.size(), 3u);
    ASSERT_EQ(sources[1].BeepTimes.size(), 3u);
    ASSERT_EQ(joined.BeepTimes.size(), 6u);
    for (size_t i = 0; i < joined.BeepTimes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "beep " << i);
        const TCountedReading& source = sources[i / 3];
        EXPECT_NEAR(test::SoundDrift(source, source.BeepTimes[i % 3], joined, joined.BeepTimes[i]), 0,
                    0.5 / 25 + 0.006);
        // One encoder runs through the joint: the sound plays at its stamps.
        ASSERT_EQ(joined.PlayedBeepTimes.size(), joined.BeepTimes.size());
        EXPECT_NEAR(joined.PlayedBeepTimes[i], joined.BeepTimes[i], 0.001);
    }
}

}  // namespace
}  // namespace tessaro::pipeline_test
