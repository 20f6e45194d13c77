// The window's merge of two members of unlike rates: each member converted
// alike, then joined by stream copy. No gap at the joint (the joined
// pictures come every 40 ms and the rate reads 25), each member's pictures
// at their own times after it, and the sound with them: by its time stamps
// and as a player hears it, every decoded sample after the one before.
#include "support/window/BatchWindowFixture.h"

#include <cmath>

#include "support/BoundLibraries.h"
#include "support/CountedPictures.h"

namespace tessaro::test {
namespace {

TEST_F(BatchWindowTest, AMergeOfUnlikeRatesJoinsWithoutAGapAndKeepsEachMembersTimes)
{
    // 3 s of 25 fps pictures whose sound runs 80 ms longer, then 3 s of a
    // 29.97 fps AVI numbered from 10000.
    AddFiles({"counted_25fps.mp4", "counted_2997fps.avi"});
    TTaskNode* group = MakeMergeGroup("Joint", {0, 1}, "PlayBook H.264 Video (*.mp4)");
    group->Data.FrameRate = 25;
    group->Data.Width = 320;
    group->Data.Height = 180;
    Root(0)->SetCheckedQuietly(false);
    Root(1)->SetCheckedQuietly(false);
    Form_Preferences->ComboBox1->setCurrentIndex(1);  // Exit: closes the window when done
    StartBatch();
    form->Timer_close->stop();
    EXPECT_TRUE(script->Messages().empty());
    EXPECT_EQ(group->Data.State, "Done");

    BindConverterLibraries();
    const TCountedReading sources[] = {ReadCounted(MediaPath("counted_25fps.mp4")),
                                       ReadCounted(MediaPath("counted_2997fps.avi"))};
    const TCountedReading joined = ReadCounted(OutputFolder() + "Joint_(new).mp4");
    ASSERT_TRUE(joined.Opened);
    EXPECT_NEAR(joined.FrameRate, 25, 0.01);
    ASSERT_GT(joined.Pictures.size(), 140u);
    for (size_t n = 0; n < joined.Pictures.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "joined picture " << n);
        const int slot = static_cast<int>(n);
        // The second member, converted on its own, starts at the joint.
        const int expected = slot < 75 ? slot : NumberInSlot(sources[1], slot - 75, 25, 0);
        EXPECT_EQ(joined.Pictures[n].Number, expected);
        EXPECT_NEAR(joined.Pictures[n].Time - joined.VideoStart, n / 25.0, 0.001);
    }
    ASSERT_EQ(joined.BeepTimes.size(), 6u);
    for (size_t i = 0; i < joined.BeepTimes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "beep " << i);
        const TCountedReading& source = sources[i / 3];
        ASSERT_EQ(source.BeepTimes.size(), 3u);
        EXPECT_NEAR(SoundDrift(source, source.BeepTimes[i % 3], joined, joined.BeepTimes[i]), 0, 0.5 / 25 + 0.006);
        // The joint neither repeats sound nor leaves it out: within half an
        // AAC packet (1024 samples at 44.1 kHz) of its time stamps.
        ASSERT_EQ(joined.PlayedBeepTimes.size(), joined.BeepTimes.size());
        EXPECT_NEAR(joined.PlayedBeepTimes[i], joined.BeepTimes[i], 512.0 / 44100 + 0.001);
    }
}

}  // namespace
}  // namespace tessaro::test
