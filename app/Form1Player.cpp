// The preview player panel: play, pause and stop, the seek slider and its
// progress picture, volume and mute, and the player's three events, which
// drive the clip dialog's controls instead while that dialog shows.
#include "app/Form1.h"

#include "rules/texts/TimeTexts.h"
#include "forms/controls/ClipPlayerView.h"
#include "rules/player/PlayerPanelState.h"
#include "rules/player/SeekArithmetic.h"
#include "rules/tasks/TaskGlobals.h"
#include "media/player/FFPlayer.h"

namespace tessaro {

namespace {

const char* const kZeroTime = "00:00:00.000";

void SetWidth(QWidget* widget, int width) { widget->resize(width, widget->height()); }

}  // namespace

void TForm1::BindPlayer()
{
    FFPlayer->OnFileOpen = [this](TCustomPlayer*, int64_t duration, int, int, int&, int&) {
        FFPlayerFileOpen(duration);
    };
    FFPlayer->OnPosition = [this](TCustomPlayer*, int64_t pts) { FFPlayerPosition(pts); };
    FFPlayer->OnState = [this](TCustomPlayer*, TPlayState state) { FFPlayerState(state); };
    Panel1->IsPlaying = [this] { return FFPlayer && FFPlayer->Playing(); };
    Panel1->OnSurfaceResized = [this](int w, int h) {
        if (FFPlayer)
            FFPlayer->HostWindowResized(w, h);
    };
    Panel1->OnSurfaceExposed = [this] {
        if (FFPlayer)
            FFPlayer->HostWindowExposed();
    };
    Panel1->OnSurfaceClosing = [this] {
        if (FFPlayer)
            FFPlayer->Stop(true);
    };
}

bool TForm1::ClipDialogShowing() const { return ClipPlayer && ClipPlayer->Showing(); }

void TForm1::SetPlayerButtonsStopped()
{
    ZofButton_play->setEnabled(true);
    ZofButton_pause->setEnabled(false);
    ZofButton_stop->setEnabled(false);
    ZofButton_shot->setEnabled(false);
    bsSkinSlider2->setEnabled(false);
}

void TForm1::ZofButton_playClick(QObject*)
{
    if (PreviewFile.empty())
        return;
    TFFPlayer& player = *FFPlayer;
    const bool nothingOpen = player.VideoStreamIndex() == -1 && player.AudioStreamIndex() == -1;
    if (player.FileName != PreviewFile || nothingOpen) {
        player.Stop(true);
        player.ScreenWidth = 0;  // the picture takes the panel's size
        player.ScreenHeight = 0;
        player.VideoFilters.clear();
        if (!player.Open(PreviewFile, Panel1->PlayerWindowHandle(), false)) {
            // Nothing plays: the window must not look as if it did.
            SetPlayerButtonsStopped();
            return;
        }
    } else {
        player.Resume();
    }
    bsSkinSlider2->setEnabled(true);
    Panel1->show();
    ZofButton_play->setEnabled(false);
    ZofButton_pause->setEnabled(true);
    ZofButton_stop->setEnabled(true);
    ZofButton_shot->setEnabled(true);
}

void TForm1::ZofButton_pauseClick(QObject*) { FFPlayer->Pause(); }

void TForm1::ZofButton_stopClick(QObject*) { FFPlayer->Stop(true); }

void TForm1::bsSkinSlider2MouseDown(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int)
{
    if (button == Qt::LeftButton)
        seekSliderHeld_ = true;
}

void TForm1::bsSkinSlider2Change(QObject*)
{
    const int value = bsSkinSlider2->value();
    SetWidth(PLAY_BAR, PlayBarWidth(value, MainPlayBarShrink));
    if (seekSliderHeld_) {
        if (!FFPlayer->Paused()) {
            FFPlayer->Pause();
            PausedForSeek = true;
        }
        Seeking = true;
        FFPlayer->Seek(0, SeekTargetForSliderValue(PreviewDuration, value, bsSkinSlider2->maximum()));
    }
    bsSkinSlider2->repaint();
}

void TForm1::bsSkinSlider2MouseUp(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int)
{
    if (button == Qt::LeftButton)
        seekSliderHeld_ = false;
    // A release while the previous one still waits is ignored.
    if (!Seeking || SeekReleaseWaiting())
        return;
    const std::string before = Label8->text().toStdString();
    FFPlayer->Seek(0, SeekTargetForSliderValue(PreviewDuration, bsSkinSlider2->value(),
                                               bsSkinSlider2->maximum()));
    WaitForPositionText([this] { return Label8->text().toStdString(); }, before);
    // A stop during the wait leaves the stopped state as it is.
    if (PausedForSeek && FFPlayer->Playing()) {
        FFPlayer->Resume();
        ZofButton_play->setEnabled(false);
        ZofButton_pause->setEnabled(true);
        ZofButton_stop->setEnabled(true);
        ZofButton_shot->setEnabled(true);
    }
    PausedForSeek = false;
    Seeking = false;
}

void TForm1::SOUND_VOLChange(QObject*) { FFPlayer->AudioVolume = SOUND_VOL->value(); }

void TForm1::SOUND_ONClick(QObject*)
{
    SOUND_OFF->show();
    SOUND_OFF->raise();
    FFPlayer->Mute = true;
}

void TForm1::SOUND_OFFClick(QObject*)
{
    SOUND_OFF->hide();
    FFPlayer->Mute = false;
}

void TForm1::FFPlayerFileOpen(int64_t duration)
{
    setEnabled(false);
    if (ClipDialogShowing()) {
        TClipPlayerView& clip = *ClipPlayer;
        clip.Label7->setText(QString::fromStdString(FormatTimeMs(duration)));
        clip.Duration = duration;
        clip.SOUND_VOL->setValue(FFPlayer->AudioVolume);
        clip.SOUND_VOL->setEnabled(true);
        SetWidth(clip.PLAY_BAR, 0);
        clip.bsSkinSlider2->setValue(0);
        clip.bsSkinSlider2->setEnabled(true);
        clip.ZofButton_play->setEnabled(true);
        clip.ZofButton_play1->setEnabled(false);
        clip.ZofButton_pause->setEnabled(false);
        clip.ZofButton_stop->setEnabled(false);
        clip.ZofButton2->setEnabled(false);
    } else {
        Label7->setText(QString::fromStdString(FormatTimeMs(duration)));
        PreviewDuration = duration;
        SOUND_VOL->setValue(FFPlayer->AudioVolume);
        SOUND_VOL->setEnabled(true);
        SetWidth(PLAY_BAR, 0);
        bsSkinSlider2->setValue(0);
        bsSkinSlider2->setEnabled(true);
        // The play command sets the playing states after Open.
        ZofButton_play->setEnabled(true);
        ZofButton_pause->setEnabled(false);
        ZofButton_stop->setEnabled(false);
        ZofButton_shot->setEnabled(false);
    }
    setEnabled(true);
}

void TForm1::FFPlayerPosition(int64_t pts)
{
    if (ClipDialogShowing()) {
        ClipPlayerPosition(pts);
        return;
    }
    if (PreviewDuration <= 0)
        return;
    if (!seekSliderHeld_ && !Seeking)
        bsSkinSlider2->setValue(SliderValueForPosition(bsSkinSlider2->maximum(), pts, PreviewDuration));
    Label8->setText(QString::fromStdString(FormatTimeMs(pts)));
}

void TForm1::ClipPlayerPosition(int64_t pts)
{
    TClipPlayerView& clip = *ClipPlayer;
    if (clip.Duration <= 0)
        return;
    clip.Label8->setText(QString::fromStdString(FormatTimeMs(pts)));
    if (!clip.SeekBarHeld && !Seeking)
        clip.bsSkinSlider2->setValue(
            SliderValueForPosition(clip.bsSkinSlider2->maximum(), pts, clip.Duration));
    if (clip.PlayingRange && pts >= ClipRangeEnd)
        FFPlayer->Pause();
    clip.ZofButton2->setEnabled(pts > ClipRangeStart);
    clip.ZofButton1->setEnabled(pts < ClipRangeEnd);
}

void TForm1::FFPlayerState(TPlayState state)
{
    const bool clipShowing = ClipDialogShowing();
    switch (state) {
    case psPause:
    case psStep:
        if (clipShowing) {
            ClipPlayer->ZofButton_play->setEnabled(true);
            ClipPlayer->ZofButton_play1->setEnabled(true);
            ClipPlayer->ZofButton_pause->setEnabled(false);
            ClipPlayer->ZofButton_stop->setEnabled(true);
        } else {
            ZofButton_play->setEnabled(true);
            ZofButton_pause->setEnabled(false);
            ZofButton_stop->setEnabled(true);
            ZofButton_shot->setEnabled(true);
        }
        break;
    case psStop:
        if (clipShowing) {
            TClipPlayerView& clip = *ClipPlayer;
            // The last picture goes: nothing plays, so the panel paints black.
            clip.display->Surface()->repaint();
            clip.ZofButton_play->setEnabled(true);
            clip.ZofButton_pause->setEnabled(false);
            clip.ZofButton_stop->setEnabled(false);
            clip.Label8->setText(kZeroTime);
            clip.bsSkinSlider2->setEnabled(false);
            clip.bsSkinSlider2->setValue(0);
            SetWidth(clip.PLAY_BAR, 1);
        } else {
            // A disabled slider gets no release: it is not held any more.
            seekSliderHeld_ = false;
            Panel1->Surface()->repaint();
            ZofButton_play->setEnabled(true);
            ZofButton_pause->setEnabled(false);
            ZofButton_stop->setEnabled(false);
            ZofButton_shot->setEnabled(false);
            Label8->setText(kZeroTime);
            bsSkinSlider2->setEnabled(false);
            bsSkinSlider2->setValue(0);
            SetWidth(PLAY_BAR, 1);
        }
        break;
    case psEnd:
        // The file rests paused at its start. Paused first: a seek requested
        // while paused lets the picture of the new position through, whereas
        // a pause right after the seek can come before that picture (the
        // demuxer at the end keeps signalling) and leave the last one shown.
        FFPlayer->Pause();
        FFPlayer->Seek(0, 0);
        break;
    case psPlay:
    case psResume:
        break;
    }
}

}  // namespace tessaro
