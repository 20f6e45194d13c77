// A seek slider held and dragged, as the main window's and the clip dialog's
// sliders both behave: while the left button holds the slider, each new value
// pauses the player (once), shows the knob's time (ShowsKnobAt) and seeks
// there; on release the player seeks to the final value, the position is
// awaited (the text changed; with the label at the knob, a report of the
// seek's place), and playback resumes when the drag paused it and the pause
// button was not pressed meanwhile (PausePressed). Seeking and PausedForSeek
// (PlayerPanelState.h) are the state the two sliders share. Player is
// anything with Paused, Pause, Seek, Playing and Resume as the preview player
// has them. Main thread only.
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

    // The player reported a position (the release's wait ends on one of
    // the seek's place).
    void PositionReported(int64_t pts_us)
    {
        lastReport_us_ = pts_us;
        ++reports_;
    }
    // Whether a report tells the release's seek has landed: one about the
    // target's place (a report made before the seek may still come in).
    static bool ReportOfTheLanding(int64_t report_us, int64_t target_us)
    {
        return report_us > target_us - LandingNear_us && report_us < target_us + LandingNear_us;
    }
    static constexpr int64_t LandingNear_us = 1000000;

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
            // Set first: the pause's state event tells the drag's pause from the user's.
            PausedForSeek = true;
            player.Pause();
        }
        Seeking = true;
        const int64_t target = SeekTargetForSliderValue(duration_us, value, maximum);
        if (ShowsKnobAt)
            ShowsKnobAt(target);
        player.Seek(0, target);
    }

    // The pause button pressed. While a release waits for its seek (the
    // drag paused the player already) the release then leaves it paused.
    // True when the drag had paused it: no state event comes to show the
    // pause, so the caller shows it.
    template <class Player>
    bool PausePressed(Player& player)
    {
        const bool heldForSeek = PausedForSeek;
        PausedForSeek = false;
        player.Pause();
        return heldForSeek;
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
        const int64_t target = SeekTargetForSliderValue(duration_us, value, maximum);
        player.Seek(0, target);
        if (ShowsKnobAt) {
            // The label showed the knob's time already: the report of that
            // place may leave its text as it is.
            WaitForPositionText(
                [&] {
                    return reports_ != reportsBefore && ReportOfTheLanding(lastReport_us_, target) ? before + " landed"
                                                                                                   : before;
                },
                before);
        } else {
            WaitForPositionText(positionText, before);
        }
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
    int64_t lastReport_us_ = 0;
};

}  // namespace tessaro
