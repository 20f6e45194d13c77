// The numbers the progress window and the tray show while a batch runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaro {

// Current against total duration in whole percent, 0 while the total is
// unknown; always 0..100.
int TaskPercent(int64_t currentDuration, int64_t totalDuration);
// The whole batch: task Index of Count at Percent; always 0..100.
int OverallPercent(int index, int percent, int count);
// The tray picture (0 to 10) for an overall percentage.
int TrayImageIndex(int overallPercent);
// What the window says at the end of a batch in which tasks failed or were
// never converted: "2 tasks failed", "1 task failed, 3 not converted".
std::string FailedTasksText(int failedCount, int notConvertedCount = 0);
// Round((Max - Value) / Value x Elapsed); the last estimate when nothing is
// left, none while Value is 0.
std::optional<int64_t> RemainingTimeEstimate(int maximum, int value, int64_t elapsed_us,
                                             std::optional<int64_t> last_us);
// "??:??:??" for no or a negative estimate, else the clock text.
std::string RemainingTimeText(std::optional<int64_t> remaining_us);
// "Converting" followed by ".", "..", "..." or nothing for phase 1 to 4.
std::string ConvertingText(int dotsPhase);
// The tray's hint while a task converts, one line each.
std::string TrayProgressHint(const std::string& clipText, const std::string& elapsed, const std::string& remaining,
                             int overallPercent);

}  // namespace tessaro
