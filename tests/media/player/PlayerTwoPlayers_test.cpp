// Two players at once (the clip dialog's beside the panel's): SDL and its
// event queue are the process's, each player's events are its own.
#include <gtest/gtest.h>

#include <string>

#include "PlayerTestAccess.h"
#include "PlayerTestSupport.h"
#include "TestMedia.h"

namespace tessaro::test {
namespace {

class PlayerTwoPlayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindPlayerLibraries();
        first.Attach(playing);
        second.Attach(opened);
    }
    // Waits until the player shows a picture more than Past_us after the one
    // it showed when asked.
    bool ShowsPicturesOn(TFFPlayer& player, int64_t past_us)
    {
        const int64_t from = TPlayerTestAccess::ShownPictureTime(player);
        return PumpUntil([&] { return TPlayerTestAccess::ShownPictureTime(player) > from + past_us; }, 5000);
    }

    TFFPlayer playing, opened;
    TPlayerLog first, second;
};

// The second opens (and ends) while the first plays: the first goes on
// showing pictures, and so does the second.
TEST_F(PlayerTwoPlayers, ASecondOpeningBesideAPlayingOne_LeavesTheFirstShowingPictures)
{
    ASSERT_TRUE(playing.Open(MediaPath("long_gop.mp4"), 0, false)) << playing.LastErrMsg();
    ASSERT_TRUE(ShowsPicturesOn(playing, 200000)) << "the first player shows no pictures";
    constexpr int Rounds = 5;  // the last opens paused
    for (int round = 0; round < Rounds; ++round) {
        ASSERT_TRUE(opened.Open(MediaPath(round % 2 ? "mpeg4_mp3.avi" : "h264_bframes.mp4"), 0, round == Rounds - 1))
            << opened.LastErrMsg();
        ASSERT_TRUE(PumpUntil([&] { return TPlayerTestAccess::ShownPictureTime(opened) >= 0; }, 5000))
            << "round " << round << ": the second player shows no picture";
        EXPECT_TRUE(ShowsPicturesOn(playing, 300000))
            << "round " << round << ": the first player stopped at " << TPlayerTestAccess::ShownPictureTime(playing);
        if (round < Rounds - 1)
            EXPECT_TRUE(ShowsPicturesOn(opened, 200000)) << "round " << round << ": the second player stopped";
        opened.Stop(true);
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(ShowsPicturesOn(playing, 200000)) << "the first player stopped after the second ended";
    playing.Stop(true);
    EXPECT_EQ(first.StateCount(psStop), 1);
    EXPECT_EQ(second.StateCount(psStop), Rounds);
}

}  // namespace
}  // namespace tessaro::test
