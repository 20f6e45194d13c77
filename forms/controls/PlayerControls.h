// The preview player's controls as the main window and the clip dialog both
// carry them: the seek slider with its progress picture, the position and
// duration labels, play, pause and stop, and sound on/off with the volume.
// Each form places the pieces at its own spots, in its own order, under the
// same design names; the handlers are virtual functions that the form's
// behaviour writes. The Show functions put the controls into the states the
// player's events and commands call for.
#pragma once

#include <QLabel>
#include <QRect>

#include <cstdint>

#include "forms/controls/ZofButton.h"
#include "forms/controls/ZofImage.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TPlayerControls {
public:
    virtual ~TPlayerControls() = default;

    TSkinSlider* bsSkinSlider2 = nullptr;  // seek slider
    QLabel* PLAY_BAR = nullptr;            // progress picture inside the seek slider
    QLabel* Label8 = nullptr;              // position
    QLabel* Label9 = nullptr;              // "/"
    QLabel* Label7 = nullptr;              // duration
    TZofButton* ZofButton_play = nullptr;
    TZofButton* ZofButton_pause = nullptr;
    TZofButton* ZofButton_stop = nullptr;
    TZofImage* SOUND_ON = nullptr;
    TZofImage* SOUND_OFF = nullptr;  // over SOUND_ON, hidden at start
    TSkinSlider* SOUND_VOL = nullptr;

    virtual void ZofButton_playClick(QObject* sender) {}
    virtual void ZofButton_pauseClick(QObject* sender) {}
    virtual void ZofButton_stopClick(QObject* sender) {}
    virtual void bsSkinSlider2Change(QObject* sender) {}
    virtual void bsSkinSlider2MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                        int x, int y) {}
    virtual void bsSkinSlider2MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                      int x, int y) {}
    virtual void SOUND_VOLChange(QObject* sender) {}
    virtual void SOUND_ONClick(QObject* sender) {}
    virtual void SOUND_OFFClick(QObject* sender) {}

    // A file has opened: its duration shown, the volume taken over, the
    // slider at its start and enabled, only play enabled.
    void ShowFileOpened(int64_t duration_us, int volume);
    // Playing: pause and stop enabled, play not.
    void ShowPlaying();
    // Paused: play and stop enabled, pause not.
    void ShowPaused();
    // Stopped: only play enabled, the position at zero, the slider at its
    // start and disabled, the progress picture one pixel wide.
    void ShowStopped();
    // The position label shows Pts unless the knob is held (it shows the
    // knob's time then); the slider follows it unless it is held or seeking.
    void ShowPosition(int64_t pts_us, int64_t duration_us, bool sliderFollows, bool labelFollows = true);
    // The position label shows the time under the held knob.
    void ShowKnobTime(int64_t time_us);
    // Sound off shows SOUND_OFF over SOUND_ON; sound on hides it.
    void ShowMuted(bool muted);
    // The progress picture's width.
    void SetPlayBarWidth(int width);

protected:
    // The seek slider at At, its range the slider's width, disabled.
    void CreateSeekSlider(QWidget* parent, const QRect& at);
    // Position, "/" and duration from (X, Y).
    void CreateTimeLabels(QWidget* parent, int x, int y);
    // Play, pause and stop from (X, Y), 34 pixels apart, disabled.
    void CreateTransportButtons(QWidget* parent, int x, int y);
    // Sound on/off at (X, Y) and the volume beside it, at full volume.
    void CreateSoundControls(QWidget* parent, int x, int y);
};

}  // namespace tessaro
