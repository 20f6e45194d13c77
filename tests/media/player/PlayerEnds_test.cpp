// The end of a file with pictures: told once per end, when its last picture
// has been shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayerTestAccess.h"
#include "PlayerTestSupport.h"
#include "TestMedia.h"

namespace tessaro::test {
namespace {

using TEntry = TPlayerLog::TEntry;

// Files without sound whose decoders still hold many pictures when the
// reading ends (a decoding thread per core keeps one each): H.264 in MP4,
// an odd-sized MPEG-4 AVI, a variable-rate Matroska file.
class PlayerEnds : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        BindPlayerLibraries();
        log.Attach(player);
        // The picture on the screen as each end reaches the host.
        TPlayStateEvent logged = player.OnState;
        player.OnState = [this, logged](TCustomPlayer* sender, TPlayState state) {
            if (state == psEnd)
                shownAtEnd.push_back(TPlayerTestAccess::ShownPictureTime(player));
            logged(sender, state);
        };
    }
    int64_t DurationReported() const
    {
        const int i = log.IndexOf(TEntry::FileOpen);
        return i < 0 ? -1 : log.Entries[i].Value;
    }

    TFFPlayer player;
    TPlayerLog log;
    std::vector<int64_t> shownAtEnd;
};

// Played on from a seek 1.5 s before the end, twice: two ends. Once the
// position has reached the duration (the clock runs on past the last
// picture), every end raised for that time line has reached the host: the
// ring keeps the order of position and state events.
TEST_P(PlayerEnds, PlayingOnFromASeekNearTheEnd_RaisesOneEndAfterTheLastPicture)
{
    const std::string path = MediaPath(GetParam());
    const int64_t lastPicture = LastPictureTime(path);
    ASSERT_GT(lastPicture, 0);
    ASSERT_TRUE(player.Open(path, 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return TPlayerTestAccess::ShownPictureTime(player) >= 0; }, 5000));
    const int64_t duration = DurationReported();
    ASSERT_GT(duration, 2000000);
    for (int end = 1; end <= 2; ++end) {
        player.Seek(0, duration - 1500000);
        ASSERT_TRUE(PumpUntil([&] { return log.LastPosition() < duration - 1000000; }, 5000))
            << "end " << end << ": position " << log.LastPosition();
        ASSERT_TRUE(PumpUntil([&] { return log.StateCount(psEnd) >= end && log.LastPosition() == duration; }, 10000))
            << "end " << end << ": " << log.StateCount(psEnd) << " ends, position " << log.LastPosition();
        EXPECT_EQ(log.StateCount(psEnd), end);
    }
    ASSERT_EQ(shownAtEnd.size(), 2u);
    for (int64_t shown : shownAtEnd)
        EXPECT_GE(shown, lastPicture - 1000) << "the last picture is at " << lastPicture;
}

INSTANTIATE_TEST_SUITE_P(Clips, PlayerEnds, ::testing::Values("h264_5s.mp4", "mpeg4_853x479.avi", "vfr_video_only.mkv"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
}  // namespace tessaro::test
