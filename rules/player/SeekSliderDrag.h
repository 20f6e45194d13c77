// A seek slider held and dragged, as the main window's and the clip dialog's
// sliders both behave: while the left button holds the slider, each new value
// pauses the player (once), shows the knob's time (ShowsKnobAt) and seeks
// there; on release the player seeks to the final value, the position text
// (or any position report) is awaited, and playback resumes when the drag
// paused it. Seeking and PausedForSeek (PlayerPanelState.h) are the
// state the two sliders share. Player is anything with Paused, Pause, Seek,
// Playing and Resume as the preview player has them. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rules/player/PlayerPanelState.h"
#include "rules/player/SeekArithmetic.h"

namespace tessaro {

class TSeekSliderDrag {
public:
    // The left mouse button is down on the slider.
    bool Held = false;
    // Shows the time under the knob while it is held (the position label
    // follows the knob, not the player's reports).
    std::function<void(int64_t)> ShowsKnobAt;

    // The player reported a position (the release's wait ends on one).
    void PositionReported() { ++reports_; }

    void MouseDown(bool leftButton)
    {
        if (leftButton)
            Held = true;
    }

    // The slider moved to Value of 0..Maximum.
    template <class Player>
    void Change(Player& player, int value, int maximum, int64_t duration_us)
    {
        if (!Held)
            return;
        if (!player.Paused()) {
            player.Pause();
            PausedForSeek = true;
        }
        Seeking = true;
        const int64_t target = SeekTargetForSliderValue(duration_us, value, maximum);
        if (ShowsKnobAt)
            ShowsKnobAt(target);
        player.Seek(0, target);
    }

    // The slider let go at Value. True when playback resumed, so that the
    // caller shows the playing buttons.
    template <class Player>
    bool MouseUp(Player& player, bool leftButton, int value, int maximum, int64_t duration_us,
                 const std::function<std::string()>& positionText)
    {
        if (leftButton)
            Held = false;
        // A release while the previous one still waits is ignored.
        if (!Seeking || SeekReleaseWaiting())
            return false;
        const std::string before = positionText();
        const uint64_t reportsBefore = reports_;
        player.Seek(0, SeekTargetForSliderValue(duration_us, value, maximum));
        // The label showed the knob's time already: a report of that time
        // leaves its text as it is.
        WaitForPositionText([&] { return reports_ != reportsBefore ? before + " reported" : positionText(); }, before);
        // A stop during the wait leaves the stopped state as it is.
        const bool resume = PausedForSeek && player.Playing();
        if (resume)
            player.Resume();
        PausedForSeek = false;
        Seeking = false;
        return resume;
    }

private:
    uint64_t reports_ = 0;
};

}  // namespace tessaro
