// The "Clip" dialog: the task's file in a player panel of its own, the range
// as two markers on a track, typed start and end times, and OK and Cancel.
// It borrows the main window's player: while it shows, the player's events
// reach its controls through TClipPlayerView. The handlers live in
// editing/clip/ClipDialog.cpp.
#pragma once

#include <QLabel>

#include <cstdint>
#include <string>

#include "forms/controls/ZofButton.h"
#include "forms/controls/ZofImage.h"
#include "forms/controls/ClipPlayerView.h"
#include "platform/ui/Form.h"
#include "platform/ui/PlayerHostPanel.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TFFPlayer;

class TForm_clip : public TForm, public TClipPlayerView {
public:
    explicit TForm_clip(QWidget* parent = nullptr);

    bool Showing() const override { return isVisible(); }

    QLabel* Label9;  // "/"
    QLabel* Label1;  // "Start Time:"
    QLabel* Label2;  // "End Time:"
    QLabel* Label4;  // "Length:"
    QLabel* Label3;  // the range's length
    TZofImage* SOUND_ON;
    TZofImage* SOUND_OFF;  // over SOUND_ON, hidden at start
    QLabel* Image_clip;    // the highlighted range
    TZofButton* ZofButton_start;
    TZofButton* ZofButoon_end;
    TSkinEdit* Edit1;
    TSkinButton* bsSkinButton1;  // "OK" for the start
    TSkinEdit* Edit2;
    TSkinButton* bsSkinButton2;  // "OK" for the end
    TSkinButton* bsSkinButton3;  // "Reset"
    TSkinButton* Button_OK;      // mrOk
    TSkinButton* button_cancel;  // mrCancel

    // Set by the clip command before the dialog shows.
    std::string SourcePath;
    // The main window's player and the window it disables while this shows.
    TFFPlayer* Player = nullptr;
    QWidget* MainWindow = nullptr;
    // A marker is being dragged; the screen X of the cursor at the last step.
    bool Dragging = false;
    int DragLastX = 0;

    void FormActivate(QObject* sender);
    void FormClose(QObject* sender);
    void ZofButton_startMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                  int y);
    void ZofButton_startMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                int y);
    void ZofButton_startMouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y);
    void ZofButoon_endMouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y);
    void bsSkinButton1Click(QObject* sender);
    void bsSkinButton2Click(QObject* sender);
    void bsSkinButton3Click(QObject* sender);
    void ZofButton1Click(QObject* sender);
    void ZofButton2Click(QObject* sender);
    void ZofButton_play1Click(QObject* sender);
    void ZofButton_playClick(QObject* sender);
    void ZofButton_pauseClick(QObject* sender);
    void ZofButton_stopClick(QObject* sender);
    void bsSkinSlider2Change(QObject* sender);
    void bsSkinSlider2MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void bsSkinSlider2MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void SOUND_ONClick(QObject* sender);
    void SOUND_OFFClick(QObject* sender);
    void SOUND_VOLChange(QObject* sender);
    void Edit1Change(QObject* sender);
    void Edit2Change(QObject* sender);
    void button_cancelClick(QObject* sender) {}

    // The markers' positions (their left edges).
    int StartMarker() const { return ZofButton_start->x(); }
    int EndMarker() const { return ZofButoon_end->x(); }

private:
    void CreateComponents();
    // The activation runs once for each showing, not again when the window
    // comes back from another program.
    bool activated_ = false;
    void PlaceStart(int x);
    void PlaceEnd(int x);
    // The highlight follows the markers (or spans the whole file); the length
    // label follows the range.
    void RangeChanged(bool wholeFile = false);
    void ShowStart();
    void ShowEnd();
    bool NothingOpen() const;
    // Opens the player's file again, playing, when nothing is open.
    bool ReopenIfClosed();
};

// Created at start-up with the other forms.
extern TForm_clip* Form_clip;

// The length of the range shown, ClipRangeEnd - ClipRangeStart after every
// change of the range (microseconds).
extern int64_t ClipLength;

}  // namespace tessaro
