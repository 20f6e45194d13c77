// The clip dialog's track: a range of the file shown as two markers on a
// track 399 pixels long, and the rules that move them. Marker positions are
// their left edges in form pixels. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tessaro {

constexpr int kTrackStart = 22;   // the file's start
constexpr int kTrackEnd = 421;    // the file's end
constexpr int kTrackPixels = 399;
// The end marker stands this far right of its time where the markers would touch.
constexpr int kEndMarkerOffset = 28;
constexpr int kMarkerGap = 6;

// Round(Duration / 399) microseconds, halves to even; 0 for a duration of 0 or less.
int64_t TrackPixelTime(int64_t duration_us);
// The time a marker stands for: (Marker - 22) x PixelTime.
int64_t MarkerTime(int marker, int64_t pixelTime_us);
// Round(Time / (Duration / 399)) + Offset, with the unrounded pixel time. A
// duration of 0 or less, or a result outside int, never reaches the integer:
// the marker stands at Offset, or at the track's far end.
int MarkerForTime(int64_t time_us, int64_t duration_us, int offset = kTrackStart);

// The markers of a range the task already has: from the times, the end
// marker moved 6 pixels further right when the two would stand less than 6
// pixels apart.
struct TMarkerPair {
    int Start = kTrackStart;
    int End = kTrackEnd;
};
TMarkerPair MarkersForRange(int64_t start_us, int64_t end_us, int64_t duration_us);

// The highlighted range between the markers.
struct TClipHighlight {
    int Left = 0;
    int Width = 0;
};
TClipHighlight HighlightFor(int startMarker, int endMarker);
// The whole file, as a reset shows it.
constexpr TClipHighlight kWholeFileHighlight{28, 395};

// One mouse step of a drag: the marker's new position.
int DragStartMarker(int start, int end, int dx);
int DragEndMarker(int start, int end, int dx);
// The play-range button after a drag: on once a marker left its end of the
// track, off with both at the ends, else as it was.
bool PlayRangeAfterDrag(bool startDragged, int start, int end, bool enabled);

// A typed start or end: the new time, or none when refused (the edit shows
// the old value again). Times are held to 0..Duration; a start must stay
// before the end and an end after the start.
std::optional<int64_t> TypedStart(const std::string& text, int64_t rangeEnd, int64_t duration_us);
std::optional<int64_t> TypedEnd(const std::string& text, int64_t rangeStart, int64_t duration_us);

// The "Clip" node's three detail lines.
std::array<std::string, 3> ClipDetailLines(int64_t start_us, int64_t end_us);

}  // namespace tessaro
