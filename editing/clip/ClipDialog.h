// The clip dialog's behaviour: the range of the task that CurrentTask points
// to, set by dragging the markers, by typed times or from the borrowed
// player's position. Every change of the range goes into the task at once.
#pragma once

#include <cstdint>
#include <string>

#include "forms/Form_clip.h"

namespace tessaro {

class TFFPlayer;

class TForm_clip : public TForm_clipLayout {
public:
    explicit TForm_clip(QWidget* parent = nullptr);

    // Set by the clip command before the dialog shows.
    std::string SourcePath;
    // The main window's player and the window it disables while this shows.
    TFFPlayer* Player = nullptr;
    QWidget* MainWindow = nullptr;
    // A marker is being dragged; the screen X of the cursor at the last step.
    bool Dragging = false;
    int DragLastX = 0;

    void FormActivate(QObject* sender) override;
    void FormClose(QObject* sender) override;
    void ZofButton_startMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                  int y) override;
    void ZofButton_startMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                int y) override;
    void ZofButton_startMouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y) override;
    void ZofButoon_endMouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y) override;
    void bsSkinButton1Click(QObject* sender) override;
    void bsSkinButton2Click(QObject* sender) override;
    void bsSkinButton3Click(QObject* sender) override;
    void ZofButton1Click(QObject* sender) override;
    void ZofButton2Click(QObject* sender) override;
    void ZofButton_play1Click(QObject* sender) override;
    void ZofButton_playClick(QObject* sender) override;
    void ZofButton_pauseClick(QObject* sender) override;
    void ZofButton_stopClick(QObject* sender) override;
    void bsSkinSlider2Change(QObject* sender) override;
    void bsSkinSlider2MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                int y) override;
    void bsSkinSlider2MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                              int y) override;
    void SOUND_ONClick(QObject* sender) override;
    void SOUND_OFFClick(QObject* sender) override;
    void SOUND_VOLChange(QObject* sender) override;
    void Edit1Change(QObject* sender) override;
    void Edit2Change(QObject* sender) override;

    // The markers' positions (their left edges).
    int StartMarker() const { return ZofButton_start->x(); }
    int EndMarker() const { return ZofButoon_end->x(); }

private:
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
