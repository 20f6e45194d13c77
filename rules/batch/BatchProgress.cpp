/*
 * Turns engine durations, task positions and time estimates into the percentages, the tray picture
 * index and the texts that the progress window and tray display. Every percentage passes through
 * ClampedPercent, so a NaN or out-of-range ratio ends up in 0..100 before it is converted to int.
 * The text helpers do not depend on one another and can be called in any order.
 */
#include "rules/batch/BatchProgress.h"

#include <algorithm>
#include <cmath>

#include "rules/texts/TimeTexts.h"

namespace tessaro {
namespace {

// A percentage that is not a number never reaches an integer conversion.
int ClampedPercent(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Rounds to the nearest integer before clamping, so 99.6 gives 100 and -3 gives 0.
    return static_cast<int>(std::clamp(std::nearbyint(value), 0.0, 100.0));
}

}  // namespace

int TaskPercent(int64_t currentDuration, int64_t totalDuration)
{
    if (totalDuration <= 0)
        return 0;
    // For example, 30 of 120 gives 30 / 120 × 100 = 25.
    return ClampedPercent(static_cast<double>(currentDuration) / static_cast<double>(totalDuration) * 100);
}

int OverallPercent(int index, int percent, int count)
{
    if (count <= 0)
        return 0;
    // Each task weighs 100 / count. Task index 1 of 4 at 50 % gives 25 × 1 + 50 / 4 = 37.5, which
    // rounds to 38.
    return ClampedPercent(100.0 / count * index + static_cast<double>(percent) / count);
}

// Integer division maps 0..100 to 0..10: 95 gives 9, and only 100 gives 10.
int TrayImageIndex(int overallPercent) { return std::clamp(overallPercent, 0, 100) / 10; }

std::string FailedTasksText(int failedCount, int notConvertedCount)
{
    std::string text = std::to_string(failedCount) + (failedCount == 1 ? " task failed" : " tasks failed");
    if (notConvertedCount > 0)
        text += ", " + std::to_string(notConvertedCount) + " not converted";
    return text;
}

std::optional<int64_t> RemainingTimeEstimate(int maximum, int value, int64_t elapsed_us,
                                             std::optional<int64_t> last_us)
{
    // When nothing is left, or value is past maximum, the previous estimate is kept, which may
    // itself be none.
    if (maximum - value <= 0)
        return last_us;
    if (value == 0)
        return std::nullopt;
    // For example, maximum 100, value 25 and 60 s elapsed give 75 / 25 × 60 s = 180 s remaining.
    const double estimate = std::nearbyint(static_cast<double>(maximum - value) / value * elapsed_us);
    if (!std::isfinite(estimate))
        return std::nullopt;
    return static_cast<int64_t>(estimate);
}

std::string RemainingTimeText(std::optional<int64_t> remaining_us)
{
    if (!remaining_us || *remaining_us < 0)
        return "??:??:??";
    return FormatClock(*remaining_us);
}

std::string ConvertingText(int dotsPhase)
{
    static const char* const kDots[] = {".", "..", "...", ""};
    // Clamping keeps any phase inside kDots: phase 0 shows "Converting." and phase 7 shows
    // "Converting".
    return std::string("Converting") + kDots[(std::clamp(dotsPhase, 1, 4) - 1)];
}

std::string TrayProgressHint(const std::string& clipText, const std::string& elapsed, const std::string& remaining,
                             int overallPercent)
{
    return clipText + "\nElapsed time:" + elapsed + "\nRemaining time:" + remaining + "\n" +
           std::to_string(overallPercent) + " % Processed";
}

}  // namespace tessaro
