// The clip track's arithmetic as tables, most of it on a 100-second file.
#include <gtest/gtest.h>

#include <limits>

#include "rules/panel/PanelValues.h"
#include "rules/clip/ClipTrack.h"

namespace tessaro::test {
namespace {

constexpr int64_t k100s = 100000000;

TEST(ClipTrack, TimesAndPositionsOnAHundredSecondFile)
{
    const int64_t pixel = TrackPixelTime(k100s);
    EXPECT_EQ(pixel, 250627);
    // The end of the track lies a little past the end of the file.
    EXPECT_EQ(MarkerTime(kTrackEnd, pixel), 100000173);
    EXPECT_EQ(MarkerTime(122, pixel), 25062700);
    EXPECT_EQ(MarkerTime(kTrackStart, pixel), 0);
    EXPECT_EQ(MarkerForTime(50000000, k100s), 222);
    // Taking a time from the player puts the end marker 6 pixels further right than typing it.
    EXPECT_EQ(MarkerForTime(50000000, k100s, kEndMarkerOffset), 228);
    EXPECT_EQ(MarkerForTime(k100s, k100s), kTrackEnd);
}

TEST(ClipTrack, PositionsRoundHalvesToEvenAndNeverConvertUndefinedValues)
{
    struct Case {
        int64_t time, duration;
        int marker;
    };
    // A duration of 798 makes each microsecond half a pixel.
    const Case cases[] = {
        {1, 798, 22},  // 0.5 -> 0
        {3, 798, 24},  // 1.5 -> 2
        {5, 798, 24},  // 2.5 -> 2
        {7, 798, 26},  // 3.5 -> 4
        {5000000, 0, 22},  // no duration: infinite without the guard
        {0, 0, 22},        // 0 / 0
        {5, -1, 22},
        {std::numeric_limits<int64_t>::max(), 1, 22 + std::numeric_limits<int>::max() / 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkerForTime(c.time, c.duration), c.marker) << c.time << " of " << c.duration;
    EXPECT_EQ(TrackPixelTime(0), 0);
    EXPECT_EQ(TrackPixelTime(-5), 0);
    EXPECT_EQ(TrackPixelTime(399 * 3 + 200), 4);  // 3.501 -> 4
    EXPECT_EQ(TrackPixelTime(399 * 3 + 199), 3);  // 3.499 -> 3
}

TEST(ClipTrack, ARangeTooShortForTwoMarkersMovesTheEndMarkerRight)
{
    struct Case {
        int64_t start, end;
        int startMarker, endMarker;
    };
    const Case cases[] = {
        {0, k100s, 22, 421},
        {25062700, 50000000, 122, 222},
        // 10 s .. 10.5 s: 62 and 64 are less than 6 apart; the end goes by + 28.
        {10000000, 10500000, 62, 70},
        {10000000, 11500000, 62, 68},  // 6 apart: as the times give
    };
    for (const Case& c : cases) {
        const TMarkerPair m = MarkersForRange(c.start, c.end, k100s);
        EXPECT_EQ(m.Start, c.startMarker) << c.start;
        EXPECT_EQ(m.End, c.endMarker) << c.end;
    }
}

TEST(ClipTrack, DragStepsKeepTheMarkersOnTheTrackAndApart)
{
    struct Case {
        bool startMarker;
        int start, end, dx;
        int moved;
    };
    const Case cases[] = {
        {true, 22, 421, 100, 122},
        // A fast drag left to 21 or less: the marker stays.
        {true, 50, 421, -40, 50},
        {true, 22, 421, -1, 22},
        {true, 23, 421, -1, 22},
        // Toward the end marker: it stops 7 pixels left of it.
        {true, 400, 421, 30, 414},
        {true, 414, 421, 1, 414},
        {false, 22, 421, 5, 421},   // past the end of the track
        {false, 22, 421, -21, 400},
        {false, 22, 30, -10, 29},   // toward the start marker
        {false, 22, 29, -1, 29},
    };
    for (const Case& c : cases) {
        const int moved = c.startMarker ? DragStartMarker(c.start, c.end, c.dx) : DragEndMarker(c.start, c.end, c.dx);
        EXPECT_EQ(moved, c.moved) << (c.startMarker ? "start " : "end ") << c.start << ".." << c.end << " by " << c.dx;
    }
}

TEST(ClipTrack, HighlightAndPlayRangeButtonFollowTheMarkers)
{
    const TClipHighlight whole = HighlightFor(22, 421);
    EXPECT_EQ(whole.Left, 28);
    EXPECT_EQ(whole.Width, 394);  // a reset shows 395 (the dialog's own width)
    const TClipHighlight part = HighlightFor(122, 222);
    EXPECT_EQ(part.Left, 128);
    EXPECT_EQ(part.Width, 95);

    EXPECT_TRUE(PlayRangeAfterDrag(true, 23, 421, false));
    EXPECT_FALSE(PlayRangeAfterDrag(true, 22, 421, true));
    EXPECT_TRUE(PlayRangeAfterDrag(false, 22, 420, false));
    EXPECT_FALSE(PlayRangeAfterDrag(false, 22, 421, true));
    // A start drag back to 22 leaves the button as the end marker made it.
    EXPECT_TRUE(PlayRangeAfterDrag(true, 22, 300, true));
    EXPECT_FALSE(PlayRangeAfterDrag(true, 22, 300, false));
}

TEST(ClipTrack, TypedTimesAreHeldToTheFileAndKeepTheStartBeforeTheEnd)
{
    const int64_t end = 100000173;
    EXPECT_EQ(TypedStart("00:00:50.000", end, k100s), 50000000);
    EXPECT_EQ(TypedStart("0:0:50", end, k100s), 50000000);
    EXPECT_EQ(TypedStart("50", end, k100s), std::nullopt);
    EXPECT_EQ(TypedStart("aa:bb:cc", end, k100s), std::nullopt);
    EXPECT_EQ(TypedStart("00:00:30.000", 30000000, k100s), std::nullopt);  // not before the end
    EXPECT_EQ(TypedStart("00:00:-5", end, k100s), 0);
    // An end before the start is refused; one past the file ends at the file's end.
    EXPECT_EQ(TypedEnd("00:00:10.000", 20000000, k100s), std::nullopt);
    EXPECT_EQ(TypedEnd("00:00:20.000", 20000000, k100s), std::nullopt);
    EXPECT_EQ(TypedEnd("00:00:30.000", 20000000, k100s), 30000000);
    EXPECT_EQ(TypedEnd("01:00:00.000", 20000000, k100s), k100s);
}

TEST(ClipTrack, TheClipNodesLinesAndTheSizeOfTheRange)
{
    const auto lines = ClipDetailLines(2000000, 5000000);
    EXPECT_EQ(lines[0], "StartTime = 00:00:02.000");
    EXPECT_EQ(lines[1], "EndTime   = 00:00:05.000");
    EXPECT_EQ(lines[2], "TotalTime = 00:00:03.000");
    // 128 kbit/s of sound and 768 kbit/s of pictures: 112 kB a second.
    EXPECT_EQ(EstimatedSizeText(3000000, 128000, 768000), "0.34 MB");
    EXPECT_EQ(EstimatedSizeText(100000173, 128000, 768000), "11.20 MB");
}

}  // namespace
}  // namespace tessaro::test
