/*
 * Holds the preview player's shared state and the wait that follows a seek release, guarded so
 * that only one wait runs at a time.
 */
#include "rules/player/PlayerPanelState.h"

#include "platform/core/MainThread.h"

namespace tessaro {

int64_t PreviewDuration = 0;
bool Seeking = false;
bool PausedForSeek = false;
int64_t ClipRangeStart = 0;
int64_t ClipRangeEnd = 0;

namespace {
bool waitingForPosition = false;
}

bool WaitForPositionText(const std::function<std::string()>& positionText, const std::string& before,
                         int timeout_ms)
{
    // Refuses a nested wait, since the pumped events may deliver another release.
    if (waitingForPosition)
        return false;
    waitingForPosition = true;
    bool changed = false;
    try {
        changed = WaitPumping([&] { return positionText() != before; }, 10, timeout_ms);
    } catch (...) {
        waitingForPosition = false;
        throw;
    }
    waitingForPosition = false;
    return changed;
}

bool SeekReleaseWaiting() { return waitingForPosition; }

std::string PlayFailedText(const std::string& reason)
{
    return reason.empty() ? "Can not play this file." : "Can not play this file: " + reason;
}

}  // namespace tessaro
