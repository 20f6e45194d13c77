// The preview player panel: play, pause and stop, the seek slider and its
// progress picture, volume and mute, and the player's three events, which
// drive the clip dialog's controls instead while that dialog shows.
#include "app/Form1.h"

#include "forms/controls/ClipPlayerView.h"
#include "rules/player/PlayerPanelState.h"
#include "rules/player/SeekArithmetic.h"
#include "rules/player/SeekSliderDrag.h"
#include "rules/tasks/TaskGlobals.h"
#include "media/player/FFPlayer.h"
#include "platform/ui/MessageService.h"

namespace tessaro {

void TForm1::BindPlayer()
{
    FFPlayer->OnFileOpen = [this](TCustomPlayer*, int64_t duration, int, int, int&, int&) {
        FFPlayerFileOpen(duration);
    };
    FFPlayer->OnPosition = [this](TCustomPlayer*, int64_t pts) { FFPlayerPosition(pts); };
    FFPlayer->OnState = [this](TCustomPlayer*, TPlayState state) { FFPlayerState(state); };
    Panel1->IsPlaying = [this] { return FFPlayer && FFPlayer->Playing(); };
    seekSlider_.ShowsKnobAt = [this](int64_t time_us) { ShowKnobTime(time_us); };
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
            // Nothing plays: the window must not look as if it did, and the
            // user learns why.
            SetPlayerButtonsStopped();
            MessageDlg(PlayFailedText(player.LastErrMsg()), TMsgKind::mtWarning, TMsgButtons::mbOK);
            return;
        }
    } else {
        player.Resume();
    }
    bsSkinSlider2->setEnabled(true);
    Panel1->show();
    ShowPlaying();
    ZofButton_shot->setEnabled(true);
}

void TForm1::ZofButton_pauseClick(QObject*)
{
    // Already paused by the drag: no state event comes to show it.
    if (seekSlider_.PausePressed(*FFPlayer)) {
        ShowPaused();
        ZofButton_shot->setEnabled(true);
    }
}

void TForm1::ZofButton_stopClick(QObject*) { FFPlayer->Stop(true); }

void TForm1::bsSkinSlider2MouseDown(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int)
{
    seekSlider_.MouseDown(button == Qt::LeftButton);
}

void TForm1::bsSkinSlider2Change(QObject*)
{
    const int value = bsSkinSlider2->value();
    SetPlayBarWidth(PlayBarWidth(value, MainPlayBarShrink));
    seekSlider_.Change(*FFPlayer, value, bsSkinSlider2->maximum(), PreviewDuration);
    bsSkinSlider2->repaint();
}

void TForm1::bsSkinSlider2MouseUp(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int)
{
    if (seekSlider_.MouseUp(*FFPlayer, button == Qt::LeftButton, bsSkinSlider2->value(), bsSkinSlider2->maximum(),
                            PreviewDuration, [this] { return Label8->text().toStdString(); })) {
        ShowPlaying();
        ZofButton_shot->setEnabled(true);
    }
}

void TForm1::SOUND_VOLChange(QObject*) { FFPlayer->AudioVolume = SOUND_VOL->value(); }

void TForm1::SOUND_ONClick(QObject*)
{
    ShowMuted(true);
    FFPlayer->Mute = true;
}

void TForm1::SOUND_OFFClick(QObject*)
{
    ShowMuted(false);
    FFPlayer->Mute = false;
}

void TForm1::FFPlayerFileOpen(int64_t duration)
{
    setEnabled(false);
    if (ClipDialogShowing()) {
        TClipPlayerView& clip = *ClipPlayer;
        clip.Duration = duration;
        clip.ShowFileOpened(duration, FFPlayer->AudioVolume);
        clip.ZofButton_play1->setEnabled(false);
        clip.ZofButton2->setEnabled(false);
    } else {
        PreviewDuration = duration;
        // The play command sets the playing states after Open.
        ShowFileOpened(duration, FFPlayer->AudioVolume);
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
    seekSlider_.PositionReported(pts);
    ShowPosition(pts, PreviewDuration, !seekSlider_.Held && !Seeking, !seekSlider_.Held);
}

void TForm1::ClipPlayerPosition(int64_t pts)
{
    TClipPlayerView& clip = *ClipPlayer;
    if (clip.Duration <= 0)
        return;
    clip.SeekBar.PositionReported(pts);
    clip.ShowPosition(pts, clip.Duration, !clip.SeekBar.Held && !Seeking, !clip.SeekBar.Held);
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
        // A drag's own pause keeps the playing buttons: Pause stays there to
        // be pressed until the release resumes.
        if (PausedForSeek)
            break;
        if (clipShowing) {
            ClipPlayer->ShowPaused();
            ClipPlayer->ZofButton_play1->setEnabled(true);
        } else {
            ShowPaused();
            ZofButton_shot->setEnabled(true);
        }
        break;
    case psStop:
        // No release follows a stop that came while the knob was held: its
        // pause is not the drag's any more.
        PausedForSeek = false;
        if (clipShowing) {
            // The last picture goes: nothing plays, so the panel paints black.
            ClipPlayer->display->Surface()->repaint();
            ClipPlayer->ShowStopped();
        } else {
            // A disabled slider gets no release: it is not held any more.
            seekSlider_.Held = false;
            Panel1->Surface()->repaint();
            ShowStopped();
            ZofButton_shot->setEnabled(false);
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
