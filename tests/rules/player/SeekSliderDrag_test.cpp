#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "rules/player/PlayerPanelState.h"
#include "rules/player/SeekSliderDrag.h"
#include "platform/core/MainThread.h"

namespace tessaro {
namespace {

constexpr int64_t kDuration = 2000000;
constexpr int kMaximum = 270;

// A player that records what the drag asks of it. Each seek moves the
// position text a little later, as the player's position event would.
struct TFakePlayer {
    bool paused = false;
    bool playing = true;
    bool stopOnNextPosition = false;
    int pauses = 0, resumes = 0;
    std::vector<int64_t> seeks;
    std::string position = "00:00:00.000";
    std::function<void(int64_t)> reported;  // the position report, when set

    bool Paused() const { return paused; }
    bool Playing() const { return playing; }
    void Pause()
    {
        ++pauses;
        paused = true;
    }
    void Resume()
    {
        ++resumes;
        paused = false;
    }
    void Seek(uint8_t, int64_t target)
    {
        seeks.push_back(target);
        PostToMainThread([this, target] {
            position = std::to_string(target);
            if (reported)
                reported(target);
            if (stopOnNextPosition)
                playing = false;
        });
    }
};

class SeekSliderDrag : public ::testing::Test {
protected:
    void SetUp() override { Seeking = PausedForSeek = false; }
    void TearDown() override
    {
        ProcessMessages();
        Seeking = PausedForSeek = false;
    }
    bool Release(int value, bool left = true)
    {
        return drag.MouseUp(player, left, value, kMaximum, kDuration, [this] { return player.position; });
    }
    TFakePlayer player;
    TSeekSliderDrag drag;
};

TEST_F(SeekSliderDrag, AValueChangeWithoutTheLeftButtonHeldNeitherPausesNorSeeks)
{
    drag.MouseDown(false);  // another button does not hold the slider
    drag.Change(player, 135, kMaximum, kDuration);
    EXPECT_FALSE(drag.Held);
    EXPECT_EQ(player.pauses, 0);
    EXPECT_TRUE(player.seeks.empty());
    EXPECT_FALSE(Seeking);

    // A release with no drag before it seeks nothing and resumes nothing.
    EXPECT_FALSE(Release(135));
    EXPECT_TRUE(player.seeks.empty());
    EXPECT_EQ(player.resumes, 0);
}

struct TDragCase {
    const char* name;
    bool pausedBefore;        // the player was paused when the drag began
    bool stopsDuringTheWait;  // the player stopped while the release waited
    int pauses;
    bool resumed;
};

void PrintTo(const TDragCase& c, std::ostream* os) { *os << c.name; }

class SeekSliderDragCases : public SeekSliderDrag, public ::testing::WithParamInterface<TDragCase> {};

TEST_P(SeekSliderDragCases, ADragPausesOnceSeeksEveryValueAndResumesOnlyWhatItPaused)
{
    const TDragCase& c = GetParam();
    player.paused = c.pausedBefore;
    drag.MouseDown(true);
    drag.Change(player, 135, kMaximum, kDuration);
    drag.Change(player, 27, kMaximum, kDuration);
    EXPECT_TRUE(drag.Held);
    EXPECT_TRUE(Seeking);
    EXPECT_EQ(PausedForSeek, !c.pausedBefore);
    EXPECT_EQ(player.pauses, c.pauses);
    EXPECT_EQ(player.seeks, (std::vector<int64_t>{1000000, 200000}));

    player.stopOnNextPosition = c.stopsDuringTheWait;
    const std::string before = player.position;
    EXPECT_EQ(Release(270), c.resumed);
    // The release seeks to the final value and returns once the position moved.
    EXPECT_EQ(player.seeks.back(), kDuration);
    EXPECT_NE(player.position, before);
    EXPECT_EQ(player.resumes, c.resumed ? 1 : 0);
    EXPECT_FALSE(drag.Held);
    EXPECT_FALSE(Seeking);
    EXPECT_FALSE(PausedForSeek);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeekSliderDragCases,
                         ::testing::Values(TDragCase{"Playing", false, false, 1, true},
                                           TDragCase{"AlreadyPaused", true, false, 0, false},
                                           TDragCase{"StoppedDuringTheWait", false, true, 1, false}),
                         [](const ::testing::TestParamInfo<TDragCase>& info) { return info.param.name; });

// With the label at the knob, the release waits for a report of the seek's
// place: one the player made before the seek (from where it was) does not
// end the wait.
TEST(SeekSliderDragLanding, AReportAboutTheTargetTellsTheLanding)
{
    const int64_t target = 5000000;
    EXPECT_TRUE(TSeekSliderDrag::ReportOfTheLanding(target, target));
    EXPECT_TRUE(TSeekSliderDrag::ReportOfTheLanding(target - 40000, target)) << "the picture before the target";
    EXPECT_TRUE(TSeekSliderDrag::ReportOfTheLanding(target + 300000, target)) << "playing on from it";
    EXPECT_FALSE(TSeekSliderDrag::ReportOfTheLanding(233000, target)) << "from before the seek";
    EXPECT_FALSE(TSeekSliderDrag::ReportOfTheLanding(9000000, target)) << "from before the seek";
}

// While held, the knob's time is shown at every move, before the player
// seeks there; a slider not held shows nothing.
TEST_F(SeekSliderDrag, WhileHeldEachMoveShowsTheKnobsTime)
{
    std::vector<int64_t> shown;
    player.reported = [&](int64_t time) { drag.PositionReported(time); };
    drag.ShowsKnobAt = [&](int64_t time) {
        shown.push_back(time);
        EXPECT_EQ(player.seeks.size() + 1, shown.size()) << "shown before the seek";
    };
    drag.Change(player, 135, kMaximum, kDuration);
    EXPECT_TRUE(shown.empty());
    drag.MouseDown(true);
    drag.Change(player, 135, kMaximum, kDuration);
    drag.Change(player, 27, kMaximum, kDuration);
    EXPECT_EQ(shown, (std::vector<int64_t>{1000000, 200000}));
    EXPECT_TRUE(Release(27));
    EXPECT_EQ(shown.size(), 2u) << "the release shows what the player reports";
}

TEST_F(SeekSliderDrag, AReleaseWhileAnotherWaitsIsIgnored)
{
    drag.MouseDown(true);
    drag.Change(player, 135, kMaximum, kDuration);
    TSeekSliderDrag other;
    bool nestedResumed = true;
    size_t seeksBeforeNested = 0, seeksAfterNested = 0;
    PostToMainThread([&] {
        seeksBeforeNested = player.seeks.size();
        nestedResumed = other.MouseUp(player, true, 0, kMaximum, kDuration, [this] { return player.position; });
        seeksAfterNested = player.seeks.size();
    });
    EXPECT_TRUE(Release(135));
    EXPECT_FALSE(nestedResumed);
    EXPECT_EQ(seeksAfterNested, seeksBeforeNested);
    EXPECT_EQ(player.resumes, 1);
}

// The pause button pressed while the release waits for its seek's place:
// the release leaves the player paused, and a later drag pauses it no more.
TEST_F(SeekSliderDrag, PausePressedWhileTheReleaseWaitsStaysPaused)
{
    drag.MouseDown(true);
    drag.Change(player, 135, kMaximum, kDuration);
    bool heldForSeek = false;
    PostToMainThread([&] { heldForSeek = drag.PausePressed(player); });
    EXPECT_FALSE(Release(135));
    EXPECT_TRUE(heldForSeek) << "the caller shows the pause itself";
    EXPECT_TRUE(player.paused);
    EXPECT_EQ(player.resumes, 0);
    EXPECT_FALSE(PausedForSeek);
    const int pauses = player.pauses;
    drag.MouseDown(true);
    drag.Change(player, 200, kMaximum, kDuration);
    EXPECT_FALSE(Release(200));
    EXPECT_EQ(player.pauses, pauses);
    EXPECT_EQ(player.resumes, 0);
}

}  // namespace
}  // namespace tessaro
