// What the clip dialog lends the main window's player events. The clip
// dialog borrows the main window's player; while its window shows, the
// main window's file-open, position and state handlers drive these controls
// instead of the main window's own. The dialog implements this (its
// controls by their design names, its Duration and PlayingRange) and hands
// itself to the main window's ClipPlayer hook.
#pragma once

#include <cstdint>

#include "forms/controls/PlayerControls.h"
#include "forms/controls/ZofButton.h"
#include "platform/ui/PlayerHostPanel.h"
#include "rules/player/SeekSliderDrag.h"

namespace tessaro {

class TClipPlayerView : public TPlayerControls {
public:
    TClipPlayerView()
    {
        SeekBar.ShowsKnobAt = [this](int64_t time_us) { ShowKnobTime(time_us); };
    }

    // Whether the dialog's window is visible.
    virtual bool Showing() const = 0;

    TPlayerHostPanel* display = nullptr;
    TZofButton* ZofButton_play1 = nullptr;  // play the range
    TZofButton* ZofButton1 = nullptr;       // start := player position
    TZofButton* ZofButton2 = nullptr;       // end := player position

    // The duration of the file playing, written by the file-open event (microseconds).
    int64_t Duration = 0;
    // The range is being played: the position event pauses at its end.
    bool PlayingRange = false;
    // The seek slider's drag (the dialog's own handlers drive it).
    TSeekSliderDrag SeekBar;
};

}  // namespace tessaro
