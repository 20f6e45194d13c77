// The progress window: the current clip, the task and batch gauges, the
// clock, the preview box, pause and resume, stop, and "Background" to the
// tray. The layout is built here; the handlers are the batch's
// (app/batch/ProgressWindow.cpp). It reaches the main window only through
// the hooks the main window sets.
#pragma once

#include <QImage>
#include <QLabel>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Bitmap.h"
#include "platform/ui/Form.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TFFConverter;

// What the progress window asks of the main window.
struct TConvertHooks {
    TFFConverter* Converter = nullptr;
    std::function<void(bool enabled)> EnableMainWindow;
    // The user confirmed stopping: no join pass follows.
    std::function<void()> StopConfirmed;
    // The window closed: temporary merge files go, the join flags are cleared.
    std::function<void()> Closed;
    // The program sits in the tray.
    std::function<bool()> InTray;
    std::function<void()> SendToTray;
    // The user pressed a button of the window: it is on screen, so the
    // program no longer sits in the tray.
    std::function<void()> BackFromTray;
    // The tray menu's "Pause" item: its caption ("Pause" or "Resume") and enabled state.
    std::function<void(const std::string& caption, bool enabled)> SetTrayPauseItem;
    // The user answered the stop question with Cancel: what the question held
    // back (the after-done action of a batch that ended meanwhile) may run.
    std::function<void()> StopDeclined;
};

class TForm_Convert : public TForm {
public:
    explicit TForm_Convert(QWidget* parent = nullptr);

    QLabel* Image_preview;  // 278 x 210 paint box
    QLabel* Label1;         // current clip
    QLabel* Label2;         // "Current Progress:"
    QLabel* Label3;         // "Total Progress:"
    QLabel* Label4;         // "Elapsed time:"
    QLabel* Label6;         // "Remaining time:"
    QLabel* Label5;         // elapsed
    QLabel* Label7;         // remaining
    TSkinGauge* Gauge;
    TSkinGauge* Main_Gauge;
    TSkinButton* Button_SP;
    TSkinButton* Button_cancel;
    TSkinButton* Button2;  // "Background"
    TSkinCheckBox* PREVIEW_CHECK;
    QTimer* Timer1;  // the clock, 1000 ms

    TConvertHooks Hooks;

    // The clock of the batch and the last estimate, in microseconds.
    int64_t ElapsedTime = 0;
    std::optional<int64_t> RemainingTime;
    int32_t DotsPhase = 1;
    // Steady time in microseconds for the clock's part seconds; tests set their own.
    std::function<int64_t()> ClockNow;

    void FormCreate(QObject* sender);
    void FormActivate(QObject* sender);
    void Button_SPClick(QObject* sender);
    void Button_cancelClick(QObject* sender);
    void Timer1Timer(QObject* sender);
    void FormCloseQuery(QObject* sender, bool& canClose);
    void FormClose(QObject* sender);
    void Button2Click(QObject* sender);
    void PREVIEW_CHECKClick(QObject* sender);

    // Readies the window for a batch: gauges at 0 with no text, "Start";
    // the next activation starts the batch.
    void PrepareBatch();
    // The clock. Stopped and started again it keeps the part of a second it
    // had run: the next tick comes when the batch has run a whole second.
    void SetClockRunning(bool running);
    bool ClockRunning() const { return Timer1->isActive(); }
    // The stop question, with the batch held while it is up: the running
    // task waits and the clock stops. Cancel lets the batch go on unless the
    // user had paused it; true when the user chose to stop.
    bool ConfirmStop();
    bool AskingToStop() const { return askingToStop_; }
    // The program is ending (the session ends it): the question that is up
    // reads as answered OK once its box has gone, and none is asked again
    // for this batch.
    void ForceStop() { stopForced_ = true; }
    // The preview box, drawn in the device pixels it has.
    void PaintPreviewBlack();
    void DrawPreviewFitted(const TBitmap& bitmap);
    // A frame from a task's thread, which waits meanwhile: only sampled into
    // a picture of the box's size here (the frame is not copied), and shown
    // in the box once that thread runs again. A newer frame taken before
    // then replaces it; a black box drops it.
    void TakePreviewFrame(const TBitmap& bitmap);
    // The box's picture, at the box's device pixel ratio.
    const QImage& PreviewCanvas() const { return previewCanvas_; }
    // A gauge's value with its text.
    static void SetGauge(TSkinGauge* gauge, int value, const std::string& text);

    // What the batch shows while it runs. A progress report or a task's end
    // tells that the batch is past its first moment: from then on Cancel may
    // stop it, whatever later tasks report (a task shorter than the report
    // interval reports no percentage between its start and its end).
    void ShowTaskProgress(int percent);
    void ShowTaskEnded();
    void ShowOverallProgress(int percent);
    void ShowClipText(const std::string& text);
    // The clock's texts, for the tray's hint.
    std::string ElapsedText() const;
    std::string RemainingText() const;
    // Cancel waits out the batch's first moment.
    void DisableCancel();
    // A task finished: its gauge full, the preview black.
    void ShowTaskFinished();
    // The batch ended: both gauges full, "Finish", Cancel and "Background"
    // disabled, the clock stopped at no time remaining. When tasks failed
    // the overall gauge says how many, and the task gauge stays where the
    // last task left it.
    void ShowBatchFinished(int failedCount = 0, int notConvertedCount = 0);
    // The join pass copies streams: no preview to switch on.
    void PrepareJoinPass();
    // Paused from the tray: the caption and the clock follow.
    void ShowPaused(bool paused);
    bool Paused() const;
    // Presses Button_SP, whose caption is the window's state: starts, pauses,
    // resumes or, at "Finish", closes the window.
    void PressStateButton();

private:
    void CreateComponents();
    void ShowPreviewCanvas();
    void DrawTakenPreviewFrame();
    // The box's size in device pixels; the canvas made again at it when it changed.
    QSize PreviewPixels() const;
    void FitCanvasToBox();
    // Samples Bitmap into the rectangle of Into that FitRect gives it; that
    // rectangle, empty when nothing was drawn.
    static TRect SampleFitted(const TBitmap& bitmap, QImage& into);
    bool startPending_ = false;
    bool askingToStop_ = false;
    bool stopForced_ = false;
    // The running clock's last start or tick, and the time it ran since its
    // last tick before it was stopped (microseconds).
    int64_t clockSince_us_ = 0;
    int64_t clockCarry_us_ = 0;
    int64_t Now_us() const;
    QImage previewCanvas_;
    // The last frame handed over, sampled to the box; its fitted rectangle.
    QImage takenPicture_;
    TRect takenRect_;
    bool takenFramePending_ = false;
};

// Created at start-up right after the main window; reused for every batch.
extern TForm_Convert* Form_Convert;

}  // namespace tessaro
