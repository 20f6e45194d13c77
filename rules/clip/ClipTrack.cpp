/*
 * Maps times in microseconds to marker positions on the clip dialog's track and back, keeps the
 * two markers apart while they are dragged or typed, and formats the clip's detail lines. A
 * marker's time is a multiple of the rounded TrackPixelTime, while MarkerForTime divides by the
 * unrounded Duration / 399. Drag steps take the other marker's current position and return the
 * moved one.
 */
#include "rules/clip/ClipTrack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rules/texts/TimeTexts.h"

namespace tessaro {

int64_t TrackPixelTime(int64_t duration_us)
{
    if (duration_us <= 0)
        return 0;
    // For example, 399,000,500 us gives 1,000,001.25 us per pixel, which rounds to 1,000,001.
    return static_cast<int64_t>(std::nearbyint(static_cast<double>(duration_us) / kTrackPixels));
}

int64_t MarkerTime(int marker, int64_t pixelTime_us)
{
    return static_cast<int64_t>(marker - kTrackStart) * pixelTime_us;
}

int MarkerForTime(int64_t time_us, int64_t duration_us, int offset)
{
    if (duration_us <= 0)
        return offset;
    const double pixels = std::nearbyint(static_cast<double>(time_us) / (static_cast<double>(duration_us) / kTrackPixels));
    if (!std::isfinite(pixels))
        return offset;
    // A time far outside the file still gives a position on the screen's scale.
    const double limit = std::numeric_limits<int>::max() / 2;
    // Half of int's maximum leaves room to add the offset without overflow. For example,
    // 100,000,000 us of a 399,000,000 us file is 100 pixels, which gives marker 122.
    return offset + static_cast<int>(std::clamp(pixels, -limit, limit));
}

TMarkerPair MarkersForRange(int64_t start_us, int64_t end_us, int64_t duration_us)
{
    TMarkerPair m{MarkerForTime(start_us, duration_us), MarkerForTime(end_us, duration_us)};
    // Equal times put both markers at 22, and the end is then recomputed from 28, six pixels to
    // the right.
    if (m.End < m.Start + kMarkerGap)
        m.End = MarkerForTime(end_us, duration_us, kEndMarkerOffset);
    return m;
}

TClipHighlight HighlightFor(int startMarker, int endMarker)
{
    return {startMarker + kMarkerGap, endMarker - startMarker - 5};
}

int DragStartMarker(int start, int end, int dx)
{
    const int moved = start + dx;
    // A step is taken only when it keeps the marker at or right of the track start and the markers
    // were more than 6 apart. For example, start 390, end 400 and dx 5 gives 395, which is then
    // held to 393.
    if (moved > kTrackStart - 1 && start < end - kMarkerGap)
        start = moved;
    if (start >= end - kMarkerGap)
        start = end - kMarkerGap - 1;
    return start;
}

int DragEndMarker(int start, int end, int dx)
{
    const int moved = end + dx;
    if (moved < kTrackEnd + 1 && start + kMarkerGap < end)
        end = moved;
    if (start + kMarkerGap >= end)
        end = start + kMarkerGap + 1;
    return end;
}

bool PlayRangeAfterDrag(bool startDragged, int start, int end, bool enabled)
{
    if (startDragged ? start > kTrackStart : end <= kTrackEnd - 1)
        enabled = true;
    if (start == kTrackStart && end == kTrackEnd)
        enabled = false;
    return enabled;
}

namespace {

std::optional<int64_t> Typed(const std::string& text, int64_t duration_us)
{
    const int64_t t = ParseTimeMs(text);
    // -1 is ParseTimeMs's refusal, and any other time is clamped to the file's length.
    if (t == -1)
        return std::nullopt;
    return std::clamp<int64_t>(t, 0, std::max<int64_t>(duration_us, 0));
}

}  // namespace

std::optional<int64_t> TypedStart(const std::string& text, int64_t rangeEnd, int64_t duration_us)
{
    std::optional<int64_t> t = Typed(text, duration_us);
    if (!t || *t >= rangeEnd)
        return std::nullopt;
    return t;
}

std::optional<int64_t> TypedEnd(const std::string& text, int64_t rangeStart, int64_t duration_us)
{
    std::optional<int64_t> t = Typed(text, duration_us);
    if (!t || *t <= rangeStart)
        return std::nullopt;
    return t;
}

std::array<std::string, 3> ClipDetailLines(int64_t start_us, int64_t end_us)
{
    return {"StartTime = " + FormatTimeMs(start_us), "EndTime   = " + FormatTimeMs(end_us),
            "TotalTime = " + FormatTimeMs(end_us - start_us)};
}

}  // namespace tessaro
