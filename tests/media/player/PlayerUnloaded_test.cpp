// A player whose libraries were never loaded.
#include <gtest/gtest.h>

#include "media/player/FFPlayer.h"

namespace tessaro {
namespace {

TEST(PlayerWithoutLibraries, OpenFailsWithItsText)
{
    TFFPlayer player;
    EXPECT_FALSE(player.AVLibLoaded());
    EXPECT_FALSE(player.Open("any.mp4", 0, false));
    EXPECT_EQ(player.LastErrMsg(), "libav or libsdl not loaded.");
    // Nothing open: the operations do nothing and answer the values for nothing.
    player.Pause();
    player.Seek(0, 1000000);
    player.Stop(true);
    EXPECT_TRUE(player.Paused());
    EXPECT_EQ(player.VideoStreamIndex(), -1);
    int64_t pts = 0;
    EXPECT_EQ(player.GetCurrentFrame(pts)->Width(), 0);
    EXPECT_EQ(pts, -1);
}

}  // namespace
}  // namespace tessaro
