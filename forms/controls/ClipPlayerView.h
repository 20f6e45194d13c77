// What the clip dialog lends the main window's player events. The clip
// dialog borrows the main window's player; while its window shows, the
// main window's file-open, position and state handlers drive these controls
// instead of the main window's own. The dialog implements this (its
// controls by their design names, its Duration and PlayingRange) and hands
// itself to the main window's ClipPlayer hook.
#pragma once

#include <QLabel>

#include <cstdint>

#include "forms/controls/ZofButton.h"
#include "platform/ui/PlayerHostPanel.h"
#include "platform/ui/SkinControls.h"
#include "rules/player/PlayerPanelState.h"

namespace tessaro {

class TClipPlayerView {
public:
    virtual ~TClipPlayerView() = default;
    // Whether the dialog's window is visible.
    virtual bool Showing() const = 0;

    TPlayerHostPanel* display = nullptr;
    QLabel* Label7 = nullptr;  // duration
    QLabel* Label8 = nullptr;  // position
    TSkinSlider* SOUND_VOL = nullptr;
    TSkinSlider* bsSkinSlider2 = nullptr;  // seek bar
    QLabel* PLAY_BAR = nullptr;            // progress picture inside the seek bar
    TZofButton* ZofButton_play = nullptr;
    TZofButton* ZofButton_play1 = nullptr;  // play the range
    TZofButton* ZofButton_pause = nullptr;
    TZofButton* ZofButton_stop = nullptr;
    TZofButton* ZofButton1 = nullptr;  // start := player position
    TZofButton* ZofButton2 = nullptr;  // end := player position

    // The duration of the file playing, written by the file-open event (microseconds).
    int64_t Duration = 0;
    // The range is being played: the position event pauses at its end.
    bool PlayingRange = false;
    // The left mouse button is held on the seek bar (the dialog's own handlers set it).
    bool SeekBarHeld = false;
};

}  // namespace tessaro
