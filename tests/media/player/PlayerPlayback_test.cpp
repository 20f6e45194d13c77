// Playing real clips: open, position, pause and resume, stop.
#include <gtest/gtest.h>

#include "PlayerTestSupport.h"
#include "TestMedia.h"

namespace tessaro::test {
namespace {

using Clock = std::chrono::steady_clock;
using TEntry = TPlayerLog::TEntry;

int64_t ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

class PlayerPlayback : public ::testing::Test {
protected:
    void SetUp() override { LoadPlayerLibraries(); }

    TFFPlayer player;
    TPlayerLog log;
};

TEST_F(PlayerPlayback, OpenMp4_ReportsFileOpenBeforePlayAndAdvances)
{
    log.Attach(player);
    ASSERT_TRUE(player.Open(MediaPath("h264_aac.mp4"), 0, false)) << player.LastErrMsg();
    ASSERT_EQ(log.CountKind(TEntry::FileOpen), 1);
    EXPECT_EQ(log.Entries[0].Width, 1280);
    EXPECT_EQ(log.Entries[0].Height, 720);
    EXPECT_GT(log.Entries[0].Value, 1900000);
    auto start = Clock::now();
    ASSERT_TRUE(PumpUntil([&] { return log.StateCount(psPlay) == 1; }, 2000));
    EXPECT_LT(log.IndexOf(TEntry::FileOpen), log.IndexOf(TEntry::State, psPlay));
    EXPECT_GE(player.VideoStreamIndex(), 0);
    EXPECT_GE(player.AudioStreamIndex(), 0);
    PumpUntil([&] { return ElapsedMs(start) >= 1000; }, 1500);

    auto t = Clock::now();
    player.Pause();
    EXPECT_LT(ElapsedMs(t), 500);
    EXPECT_TRUE(player.Paused());
    PumpFor(200);
    int64_t held = player.CurrentPosition;
    PumpFor(400);
    EXPECT_EQ(player.CurrentPosition, held);
    t = Clock::now();
    player.Resume();
    EXPECT_LT(ElapsedMs(t), 500);
    PumpFor(300);
    EXPECT_GT(player.CurrentPosition, held);

    t = Clock::now();
    player.Stop(true);
    EXPECT_LT(ElapsedMs(t), 2500);
    EXPECT_EQ(log.StateCount(psStop), 1);
    EXPECT_EQ(log.StateCount(psPause), 1);
    EXPECT_EQ(log.StateCount(psResume), 1);
    EXPECT_FALSE(player.Playing());
}

}  // namespace
}  // namespace tessaro::test
