// Texts of the progress window that the batch and the tray share.
#pragma once

namespace tessaro {

constexpr const char* kStopQuestionText =
    "Are you sure to stop converting?\nUnfinished-conversion file in some formats cannot be played properly.";

}  // namespace tessaro
