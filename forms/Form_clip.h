// The "Clip" dialog's layout: the task's file in a player panel of its own,
// the range as two markers on a track, typed start and end times, and OK and
// Cancel. It borrows the main window's player: while it shows, the player's
// events reach its controls through TClipPlayerView. The handlers are
// written by TForm_clip (editing/clip/ClipDialog.h).
#pragma once

#include <QLabel>

#include "forms/controls/ZofButton.h"
#include "forms/controls/ClipPlayerView.h"
#include "platform/ui/Form.h"
#include "platform/ui/PlayerHostPanel.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TForm_clipLayout : public TForm, public TClipPlayerView {
public:
    explicit TForm_clipLayout(QWidget* parent = nullptr);

    bool Showing() const override { return isVisible(); }

    QLabel* Label1;  // "Start Time:"
    QLabel* Label2;  // "End Time:"
    QLabel* Label4;  // "Length:"
    QLabel* Label3;  // the range's length
    QLabel* Image_clip;  // the highlighted range
    TZofButton* ZofButton_start;
    TZofButton* ZofButoon_end;
    TSkinEdit* Edit1;
    TSkinButton* bsSkinButton1;  // "OK" for the start
    TSkinEdit* Edit2;
    TSkinButton* bsSkinButton2;  // "OK" for the end
    TSkinButton* bsSkinButton3;  // "Reset"
    TSkinButton* Button_OK;      // mrOk
    TSkinButton* button_cancel;  // mrCancel

    // The player controls' handlers are TPlayerControls ones.
    virtual void FormActivate(QObject* sender) {}
    virtual void FormClose(QObject* sender) {}
    virtual void ZofButton_startMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                          int x, int y) {}
    virtual void ZofButton_startMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                        int x, int y) {}
    virtual void ZofButton_startMouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y) {}
    virtual void ZofButoon_endMouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y) {}
    virtual void bsSkinButton1Click(QObject* sender) {}
    virtual void bsSkinButton2Click(QObject* sender) {}
    virtual void bsSkinButton3Click(QObject* sender) {}
    virtual void ZofButton1Click(QObject* sender) {}
    virtual void ZofButton2Click(QObject* sender) {}
    virtual void ZofButton_play1Click(QObject* sender) {}
    virtual void Edit1Change(QObject* sender) {}
    virtual void Edit2Change(QObject* sender) {}
    virtual void button_cancelClick(QObject* sender) {}

private:
    void CreateComponents();
};

}  // namespace tessaro
