// The progress window's handlers: the start, pause and resume button, the
// clock, the close query, "Background" and the preview box.
#include "app/batch/ProgressWindow.h"

#include <QMetaObject>
#include <QPixmap>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "rules/texts/TimeTexts.h"
#include "rules/batch/BatchProgress.h"
#include "rules/batch/ClipText.h"
#include "rules/batch/PreviewFit.h"
#include "media/converter/FFConverter.h"
#include "forms/Form_Convert.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/ModalResult.h"

namespace tessaro {
namespace {

constexpr int64_t kClockTick_us = 1000000;

}  // namespace

void TForm_Convert::FormCreate(QObject*)
{
    PaintPreviewBlack();
    PREVIEW_CHECK->setChecked(true);
    if (Hooks.Converter)
        Hooks.Converter->SetPreviewBitmap(true);
    Image_preview->show();
}

void TForm_Convert::PrepareBatch()
{
    SetGauge(Main_Gauge, 0, "");
    SetGauge(Gauge, 0, "");
    Button_SP->setText("Start");
    startPending_ = true;
    stopForced_ = false;
}

void TForm_Convert::FormActivate(QObject*)
{
    // Activation comes again when the window is brought back from the tray;
    // a program that is ending starts no batch.
    if (!startPending_ || stopForced_)
        return;
    startPending_ = false;
    DotsPhase = 1;
    if (Hooks.EnableMainWindow)
        Hooks.EnableMainWindow(false);
    TFFConverter& converter = *Hooks.Converter;
    std::string first;
    if (converter.TasksCount() > 0) {
        TOutputOptions output;
        converter.GetOutputOptions(0, 0, output);
        first = output.FileName;
    }
    Label1->setText(QString::fromStdString(
        ShortenClipText("Current Clip [1/" + std::to_string(converter.TasksCount()) + "]: " + first)));
    ElapsedTime = 0;
    clockCarry_us_ = 0;
    RemainingTime.reset();
    Label5->setText(QString::fromStdString(FormatClock(0)));
    Label7->setText(QString::fromStdString(FormatClock(0)));
    PaintPreviewBlack();
    Button_SPClick(Button_SP);
    if (PREVIEW_CHECK->isChecked())
        converter.SetPreviewBitmap(true);
}

int64_t TForm_Convert::Now_us() const
{
    if (ClockNow)
        return ClockNow();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TForm_Convert::SetClockRunning(bool running)
{
    if (running == Timer1->isActive())
        return;
    const int64_t now = Now_us();
    if (running) {
        // A restart with a full second would drop the part already run.
        const int64_t left_us = std::clamp<int64_t>(kClockTick_us - clockCarry_us_, 0, kClockTick_us);
        clockSince_us_ = now;
        Timer1->start(static_cast<int>((left_us + 999) / 1000));
    } else {
        clockCarry_us_ = std::clamp<int64_t>(clockCarry_us_ + now - clockSince_us_, 0, kClockTick_us);
        Timer1->stop();
    }
}

bool TForm_Convert::ConfirmStop()
{
    if (stopForced_)
        return true;
    // A batch the user had paused stays paused when he thinks better of it.
    const bool running = Button_SP->text() == "Pause";
    if (running) {
        Hooks.Converter->Pause();
        SetClockRunning(false);
    }
    askingToStop_ = true;
    int answer = mrCancel;
    try {
        answer = MessageDlg(kStopQuestionText, TMsgKind::mtWarning, TMsgButtons::mbOKCancel);
    } catch (...) {
        askingToStop_ = false;
        throw;
    }
    askingToStop_ = false;
    if (answer == mrOk || stopForced_)
        return true;
    // Unless the batch ended meanwhile.
    if (running && Button_SP->text() == "Pause") {
        Hooks.Converter->Resume();
        SetClockRunning(true);
    }
    if (Hooks.StopDeclined)
        Hooks.StopDeclined();
    return false;
}

void TForm_Convert::Button_SPClick(QObject*)
{
    TFFConverter& converter = *Hooks.Converter;
    const QString caption = Button_SP->text();
    try {
        if (caption == "Start") {
            converter.Tag = 1;
            converter.StartTask(1);
            Button2->setEnabled(true);
            SetClockRunning(true);
            if (Hooks.SetTrayPauseItem)
                Hooks.SetTrayPauseItem("Pause", true);
            Button_SP->setText("Pause");
        } else if (caption == "Pause") {
            converter.Pause();
            SetClockRunning(false);
            if (Hooks.SetTrayPauseItem)
                Hooks.SetTrayPauseItem("Resume", true);
            Button_SP->setText("Resume");
        } else if (caption == "Resume") {
            converter.Resume();
            SetClockRunning(true);
            if (Hooks.SetTrayPauseItem)
                Hooks.SetTrayPauseItem("Pause", true);
            Button_SP->setText("Pause");
        } else if (caption == "Finish") {
            SetClockRunning(false);
            Close();
        }
    } catch (...) {
        SetClockRunning(false);
        throw;
    }
}

void TForm_Convert::Button_cancelClick(QObject*)
{
    // Minimised for want of a tray, the window may still be on screen (no
    // window manager took it away): a press on it is no close from the tray.
    if (Hooks.BackFromTray)
        Hooks.BackFromTray();
    Close();
}

void TForm_Convert::Timer1Timer(QObject*)
{
    clockCarry_us_ = 0;
    if (Timer1->isActive()) {
        // After a part second the ticks go back to whole seconds.
        clockSince_us_ = Now_us();
        if (Timer1->interval() != 1000)
            Timer1->start(1000);
    }
    ElapsedTime += kClockTick_us;
    Label5->setText(QString::fromStdString(FormatClock(ElapsedTime)));
    RemainingTime = RemainingTimeEstimate(Main_Gauge->maximum(), Main_Gauge->value(), ElapsedTime, RemainingTime);
    Label7->setText(QString::fromStdString(RemainingTimeText(RemainingTime)));
    // Until the first progress report replaces it with a percentage.
    const QString text = Gauge->format();
    if (text.isEmpty() || text.contains('C')) {
        const std::string converting = ConvertingText(DotsPhase);
        Gauge->setFormat(QString::fromStdString(converting));
        Main_Gauge->setFormat(QString::fromStdString(converting));
        DotsPhase = DotsPhase >= 4 ? 1 : DotsPhase + 1;
        Gauge->setValue(Gauge->value() >= 99 ? 1 : Gauge->value() + 1);
    }
}

void TForm_Convert::FormCloseQuery(QObject*, bool& canClose)
{
    // Answered Cancel, the question leaves the window as it found it.
    const bool backgroundEnabled = Button2->isEnabled();
    try {
        Button2->setEnabled(false);
        if (Hooks.InTray && Hooks.InTray()) {
            SetClockRunning(false);
            canClose = true;
            return;
        }
        const QString caption = Button_SP->text();
        if (caption == "Finish" || caption == "Start") {
            SetClockRunning(false);
            canClose = true;
            return;
        }
        if (!ConfirmStop()) {
            // Unless the batch ended meanwhile: then there is no tray to go to.
            Button2->setEnabled(backgroundEnabled && Button_SP->text() != "Finish");
            canClose = false;
            return;
        }
        if (Hooks.StopConfirmed)
            Hooks.StopConfirmed();
        Hooks.Converter->Stop(true);
        SetClockRunning(false);
        canClose = true;
    } catch (...) {
        SetClockRunning(false);
        canClose = true;
    }
}

void TForm_Convert::FormClose(QObject*)
{
    Hooks.Converter->Tag = 0;
    if (Hooks.EnableMainWindow)
        Hooks.EnableMainWindow(true);
    if (Hooks.Closed)
        Hooks.Closed();
    PREVIEW_CHECK->setEnabled(true);
}

void TForm_Convert::Button2Click(QObject*)
{
    if (Hooks.SendToTray)
        Hooks.SendToTray();
}

void TForm_Convert::PREVIEW_CHECKClick(QObject*)
{
    if (PREVIEW_CHECK->isChecked()) {
        if (Hooks.Converter)
            Hooks.Converter->SetPreviewBitmap(true);
        Image_preview->show();
    } else {
        Image_preview->hide();
        if (Hooks.Converter)
            Hooks.Converter->SetPreviewBitmap(false);
    }
}

void TForm_Convert::SetGauge(TSkinGauge* gauge, int value, const std::string& text)
{
    // A progress bar repaints at once on a new value and again for its text;
    // one paint with the next window paint does.
    gauge->setUpdatesEnabled(false);
    gauge->setRange(0, 100);
    gauge->setValue(std::clamp(value, 0, 100));
    gauge->setFormat(QString::fromStdString(text));
    gauge->setUpdatesEnabled(true);
}

void TForm_Convert::ShowTaskProgress(int percent)
{
    SetGauge(Gauge, percent, std::to_string(percent) + " %");
    Button_cancel->setEnabled(true);
}

void TForm_Convert::ShowTaskEnded() { Button_cancel->setEnabled(Button_SP->text() != "Finish"); }

void TForm_Convert::ShowOverallProgress(int percent)
{
    SetGauge(Main_Gauge, percent, std::to_string(percent) + " %");
}

void TForm_Convert::ShowClipText(const std::string& text) { Label1->setText(QString::fromStdString(text)); }

std::string TForm_Convert::ElapsedText() const { return Label5->text().toStdString(); }

std::string TForm_Convert::RemainingText() const { return Label7->text().toStdString(); }

void TForm_Convert::DisableCancel() { Button_cancel->setEnabled(false); }

void TForm_Convert::ShowTaskFinished()
{
    SetGauge(Gauge, 100, "100 %");
    PaintPreviewBlack();
}

void TForm_Convert::ShowBatchFinished(int failedCount, int notConvertedCount)
{
    // A batch with failed or unconverted tasks never says that all was converted.
    const bool incomplete = failedCount + notConvertedCount > 0;
    SetGauge(Main_Gauge, 100, incomplete ? FailedTasksText(failedCount, notConvertedCount) : "100 %");
    if (!incomplete)
        SetGauge(Gauge, 100, "100 %");
    // Shown at once: the after-done action runs before the next paint.
    Main_Gauge->repaint();
    Gauge->repaint();
    PaintPreviewBlack();
    Button_SP->setText("Finish");
    Button_cancel->setEnabled(false);
    SetClockRunning(false);
    Label7->setText("00:00:00");
    Button2->setEnabled(false);
}

void TForm_Convert::PrepareJoinPass() { PREVIEW_CHECK->setEnabled(false); }

void TForm_Convert::ShowPaused(bool paused)
{
    Button_SP->setText(paused ? "Resume" : "Pause");
    SetClockRunning(!paused);
}

bool TForm_Convert::Paused() const { return Button_SP->text() == "Resume"; }

void TForm_Convert::PressStateButton() { Button_SPClick(Button_SP); }

QSize TForm_Convert::PreviewPixels() const
{
    const qreal ratio = Image_preview->devicePixelRatioF();
    return QSize(qRound(Image_preview->width() * ratio), qRound(Image_preview->height() * ratio));
}

void TForm_Convert::FitCanvasToBox()
{
    // The box in the device pixels it has: at a display scale above 100 %
    // the picture is sampled at that scale, not drawn at 1x and enlarged.
    const QSize pixels = PreviewPixels();
    const qreal ratio = Image_preview->devicePixelRatioF();
    if (previewCanvas_.size() == pixels && previewCanvas_.devicePixelRatio() == ratio)
        return;
    previewCanvas_ = QImage(pixels, QImage::Format_RGB32);
    previewCanvas_.setDevicePixelRatio(ratio);
    previewCanvas_.fill(Qt::black);
    takenPicture_ = QImage();
    takenFramePending_ = false;
}

void TForm_Convert::PaintPreviewBlack()
{
    FitCanvasToBox();
    takenFramePending_ = false;
    previewCanvas_.fill(Qt::black);
    ShowPreviewCanvas();
}

TRect TForm_Convert::SampleFitted(const TBitmap& bitmap, QImage& into)
{
    const int sw = bitmap.Width(), sh = bitmap.Height();
    if (sw <= 0 || sh <= 0)
        return {};
    const TRect target = FitRect({0, 0, sw, sh}, {0, 0, into.width(), into.height()});
    const int tw = target.Width(), th = target.Height();
    if (tw <= 0 || th <= 0)
        return {};
    // Only the box's own pixels are sampled (nearest neighbour), so the cost
    // follows the box, not the frame.
    std::vector<int> columns(static_cast<size_t>(tw));
    for (int x = 0; x < tw; ++x)
        columns[static_cast<size_t>(x)] = 3 * static_cast<int>(static_cast<int64_t>(x) * sw / tw);
    for (int y = 0; y < th; ++y) {
        const uint8_t* in = bitmap.ScanLine(static_cast<int>(static_cast<int64_t>(y) * sh / th));
        auto* out = reinterpret_cast<QRgb*>(into.scanLine(target.Top + y)) + target.Left;
        for (int x = 0; x < tw; ++x) {
            const uint8_t* p = in + columns[static_cast<size_t>(x)];
            out[x] = qRgb(p[2], p[1], p[0]);
        }
    }
    return target;
}

void TForm_Convert::DrawPreviewFitted(const TBitmap& bitmap)
{
    FitCanvasToBox();
    const TRect target = SampleFitted(bitmap, previewCanvas_);
    if (target.Width() > 0)
        ShowPreviewCanvas();
}

void TForm_Convert::TakePreviewFrame(const TBitmap& bitmap)
{
    FitCanvasToBox();
    if (takenPicture_.size() != previewCanvas_.size())
        takenPicture_ = QImage(previewCanvas_.size(), QImage::Format_RGB32);
    // A newer frame replaces one not drawn yet.
    takenRect_ = SampleFitted(bitmap, takenPicture_);
    if (takenRect_.Width() <= 0 || takenFramePending_)
        return;
    takenFramePending_ = true;
    QMetaObject::invokeMethod(this, [this] { DrawTakenPreviewFrame(); }, Qt::QueuedConnection);
}

void TForm_Convert::DrawTakenPreviewFrame()
{
    if (!takenFramePending_)
        return;
    takenFramePending_ = false;
    if (takenPicture_.size() != previewCanvas_.size())
        return;
    const size_t rowBytes = static_cast<size_t>(takenRect_.Width()) * sizeof(QRgb);
    for (int y = takenRect_.Top; y < takenRect_.Bottom; ++y)
        std::memcpy(reinterpret_cast<QRgb*>(previewCanvas_.scanLine(y)) + takenRect_.Left,
                    reinterpret_cast<const QRgb*>(takenPicture_.constScanLine(y)) + takenRect_.Left, rowBytes);
    ShowPreviewCanvas();
}

void TForm_Convert::ShowPreviewCanvas() { Image_preview->setPixmap(QPixmap::fromImage(previewCanvas_)); }

}  // namespace tessaro
