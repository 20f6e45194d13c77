// The clip dialog's handlers: activation from the task record, the markers,
// typed times, times taken from the player, and the borrowed player's
// controls. Every change of the range goes into the task at once.
#include "editing/clip/ClipDialog.h"

#include <QApplication>
#include <QCursor>

#include "rules/texts/TimeTexts.h"
#include "rules/player/PlayerPanelState.h"
#include "rules/player/SeekArithmetic.h"
#include "rules/player/SeekSliderDrag.h"
#include "rules/tasks/TTree.h"
#include "rules/tasks/TaskGlobals.h"
#include "rules/clip/ClipTrack.h"
#include "media/player/FFPlayer.h"
#include "platform/core/MainThread.h"

namespace tessaro {

TForm_clip* Form_clip = nullptr;
int64_t ClipLength = 0;

namespace {

// Formats a time for the two edits and the length label; bsSkinButton1Click and bsSkinButton2Click
// parse this same text back.
QString TimeText(int64_t t) { return QString::fromStdString(FormatTimeMs(t)); }

// Turns a control-relative x into a screen x. The marker button moves under the cursor while it is
// dragged, so local coordinates would shift with it, while screen coordinates keep each step's
// delta true. A sender that is not a widget passes x through.
int ScreenX(QObject* sender, int x)
{
    auto* widget = qobject_cast<QWidget*>(sender);
    return widget ? widget->mapToGlobal(QPoint(x, 0)).x() : x;
}

}  // namespace

TForm_clip::TForm_clip(QWidget* parent) : TForm_clipLayout(parent) {}

// A marker's position is its button's x, which StartMarker and EndMarker read back; y is kept.
void TForm_clip::PlaceStart(int x) { ZofButton_start->move(x, ZofButton_start->y()); }
void TForm_clip::PlaceEnd(int x) { ZofButoon_end->move(x, ZofButoon_end->y()); }

// Without wholeFile the highlight comes from the marker positions, with its width clamped at 0 so
// crossed markers give an empty strip. The length comes from the stored times, not the markers:
// start 2000 and end 5000 give ClipLength 3000.
void TForm_clip::RangeChanged(bool wholeFile)
{
    const TClipHighlight h = wholeFile ? kWholeFileHighlight : HighlightFor(StartMarker(), EndMarker());
    Image_clip->setGeometry(h.Left, Image_clip->y(), std::max(h.Width, 0), Image_clip->height());
    ClipLength = ClipRangeEnd - ClipRangeStart;
    Label3->setText(TimeText(ClipLength));
}

// The change handlers store the range: an unchanged text raises no change.
void TForm_clip::ShowStart()
{
    Edit1->setText(TimeText(ClipRangeStart));
    Edit1Change(Edit1);
}

void TForm_clip::ShowEnd()
{
    Edit2->setText(TimeText(ClipRangeEnd));
    Edit2Change(Edit2);
}

void TForm_clip::Edit1Change(QObject*)
{
    // The task takes ClipRangeStart, not the edit's text, so typing alone leaves the range as it
    // was until bsSkinButton1Click parses it. Edit2Change does the same for the end.
    if (CurrentTask)
        CurrentTask->ClipStart = ClipRangeStart;
}

void TForm_clip::Edit2Change(QObject*)
{
    if (CurrentTask)
        CurrentTask->ClipEnd = ClipRangeEnd;
}

void TForm_clip::FormActivate(QObject*)
{
    // Once per showing: a window closing over the dialog activates it again.
    if (!FirstActivationOfShowing())
        return;
    ProcessMessages();
    // Without a player or a task there is nothing to clip, so the dialog closes at once.
    if (!Player || !CurrentTask) {
        Close();
        return;
    }
    // No duration from an earlier file may place a marker.
    Duration = 0;
    PlayingRange = false;
    bool opened = false;
    {
        // The catch takes every exception from the open, so the wait cursor is always restored and
        // a throw counts as a failed open.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // The player is stopped, and its screen size and video filters are cleared, before it
            // opens SourcePath, so none of them carry over from what it held before.
            Player->Stop(true);
            Player->ScreenWidth = 0;
            Player->ScreenHeight = 0;
            Player->VideoFilters.clear();
            opened = Player->Open(SourcePath, display->PlayerWindowHandle(), true);
            if (!opened)
                Busy = false;
        } catch (...) {
            opened = false;
        }
        QApplication::restoreOverrideCursor();
    }
    // A file that does not open leaves the task as it was.
    if (!opened) {
        Close();
        return;
    }

    const int64_t pixelTime = TrackPixelTime(Duration);
    // A stored clip is shown as stored, with the markers placed from its times. Without one, the
    // markers go to the track's ends and the end time is the time at kTrackEnd.
    if (CurrentTask->HasClip) {
        ClipRangeStart = CurrentTask->ClipStart;
        ClipRangeEnd = CurrentTask->ClipEnd;
        ShowStart();
        ShowEnd();
        const TMarkerPair markers = MarkersForRange(ClipRangeStart, ClipRangeEnd, Duration);
        PlaceStart(markers.Start);
        PlaceEnd(markers.End);
    } else {
        PlaceStart(kTrackStart);
        PlaceEnd(kTrackEnd);
        ClipRangeStart = 0;
        ClipRangeEnd = MarkerTime(kTrackEnd, pixelTime);
        ShowStart();
        ShowEnd();
    }
    RangeChanged(!CurrentTask->HasClip);
    // The main window stays disabled until FormClose enables it again.
    ZofButton1->setEnabled(false);
    ZofButton2->setEnabled(false);
    if (MainWindow)
        MainWindow->setEnabled(false);
}

// Clears the drag, range-play and held-seek states so the next showing starts without them.
void TForm_clip::FormClose(QObject*)
{
    if (Player)
        Player->Stop(true);
    Dragging = false;
    PlayingRange = false;
    SeekBar.Held = false;
    if (MainWindow)
        MainWindow->setEnabled(true);
}

// Both markers' move handlers share Dragging; DragLastX is the screen x that the first move
// measures from.
void TForm_clip::ZofButton_startMouseDown(QObject* sender, Qt::MouseButton, Qt::KeyboardModifiers, int x, int)
{
    Dragging = true;
    DragLastX = ScreenX(sender, x);
}

void TForm_clip::ZofButton_startMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    Dragging = false;
}

// Each step moves the marker by the cursor's travel since the last step, passed through
// DragStartMarker: with the marker at 100 and the cursor going from 500 to 520, this is
// DragStartMarker(100, end, 20). DragLastX follows the cursor even when the marker is held back,
// and the time comes from where the marker ended up.
void TForm_clip::ZofButton_startMouseMove(QObject* sender, Qt::KeyboardModifiers, int x, int)
{
    if (!Dragging)
        return;
    const int screenX = ScreenX(sender, x);
    PlaceStart(DragStartMarker(StartMarker(), EndMarker(), screenX - DragLastX));
    DragLastX = screenX;
    ClipRangeStart = MarkerTime(StartMarker(), TrackPixelTime(Duration));
    ShowStart();
    RangeChanged();
    ZofButton_play1->setEnabled(PlayRangeAfterDrag(true, StartMarker(), EndMarker(), ZofButton_play1->isEnabled()));
}

void TForm_clip::ZofButoon_endMouseMove(QObject* sender, Qt::KeyboardModifiers, int x, int)
{
    if (!Dragging)
        return;
    const int screenX = ScreenX(sender, x);
    PlaceEnd(DragEndMarker(StartMarker(), EndMarker(), screenX - DragLastX));
    DragLastX = screenX;
    ClipRangeEnd = MarkerTime(EndMarker(), TrackPixelTime(Duration));
    ShowEnd();
    RangeChanged();
    ZofButton_play1->setEnabled(PlayRangeAfterDrag(false, StartMarker(), EndMarker(), ZofButton_play1->isEnabled()));
}

// An empty result from TypedStart, judged against ClipRangeEnd and Duration, keeps the start.
// ShowStart then rewrites the edit, so rejected text gives way to the kept time.
void TForm_clip::bsSkinButton1Click(QObject*)
{
    if (std::optional<int64_t> t = TypedStart(Edit1->text().toStdString(), ClipRangeEnd, Duration))
        ClipRangeStart = *t;
    ShowStart();
    PlaceStart(MarkerForTime(ClipRangeStart, Duration));
    RangeChanged();
    ZofButton_play1->setEnabled(PlayRangeAfterDrag(true, StartMarker(), EndMarker(), ZofButton_play1->isEnabled()));
}

void TForm_clip::bsSkinButton2Click(QObject*)
{
    if (std::optional<int64_t> t = TypedEnd(Edit2->text().toStdString(), ClipRangeStart, Duration))
        ClipRangeEnd = *t;
    ShowEnd();
    PlaceEnd(MarkerForTime(ClipRangeEnd, Duration));
    RangeChanged();
    ZofButton_play1->setEnabled(PlayRangeAfterDrag(false, StartMarker(), EndMarker(), ZofButton_play1->isEnabled()));
}

// Resets to the whole track as FormActivate does for a task without a clip.
void TForm_clip::bsSkinButton3Click(QObject*)
{
    PlaceStart(kTrackStart);
    PlaceEnd(kTrackEnd);
    ClipRangeStart = 0;
    ClipRangeEnd = MarkerTime(kTrackEnd, TrackPixelTime(Duration));
    ShowStart();
    ShowEnd();
    RangeChanged(true);
    ZofButton_play1->setEnabled(false);
}

// The position becomes the start only when it lies before the end; with both at 10000 nothing
// changes. RangeChanged runs in both cases.
void TForm_clip::ZofButton1Click(QObject*)
{
    const int64_t p = Player->CurrentPosition;
    if (p < ClipRangeEnd) {
        ClipRangeStart = p;
        ShowStart();
        PlaceStart(MarkerForTime(p, Duration));
        ZofButton2->setEnabled(false);
    }
    RangeChanged();
}

void TForm_clip::ZofButton2Click(QObject*)
{
    const int64_t p = Player->CurrentPosition;
    if (p > ClipRangeStart) {
        ClipRangeEnd = p;
        ShowEnd();
        PlaceEnd(MarkerForTime(p, Duration, kEndMarkerOffset));
        ZofButton1->setEnabled(false);
    }
    RangeChanged();
}

bool TForm_clip::NothingOpen() const
{
    return Player->VideoStreamIndex() == -1 && Player->AudioStreamIndex() == -1;
}

// Returns true only when it opened the file again; false means a stream was open and nothing was
// done.
bool TForm_clip::ReopenIfClosed()
{
    if (!NothingOpen())
        return false;
    Player->ScreenWidth = 0;
    Player->ScreenHeight = 0;
    const std::string file = Player->FileName;
    Player->Open(file, display->PlayerWindowHandle(), false);
    return true;
}

void TForm_clip::ZofButton_playClick(QObject*)
{
    PlayingRange = false;
    // A reopen takes the place of Resume. Plain play clears PlayingRange.
    if (!ReopenIfClosed())
        Player->Resume();
    bsSkinSlider2->setEnabled(true);
    display->show();
    ShowPlaying();
}

void TForm_clip::ZofButton_pauseClick(QObject*)
{
    // Already paused by the drag: no state event comes to show it.
    if (SeekBar.PausePressed(*Player)) {
        ShowPaused();
        ZofButton_play1->setEnabled(true);
    }
}

void TForm_clip::ZofButton_stopClick(QObject*)
{
    Player->Stop(true);
    ZofButton1->setEnabled(false);
    ZofButton2->setEnabled(false);
}

// The order matters: the file is opened before the seek, and PlayingRange is set only after
// ZofButton_playClick, which clears it.
void TForm_clip::ZofButton_play1Click(QObject* sender)
{
    ReopenIfClosed();
    Player->Seek(0, ClipRangeStart);
    ZofButton_playClick(sender);
    PlayingRange = true;
}

void TForm_clip::bsSkinSlider2MouseDown(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int)
{
    SeekBar.MouseDown(button == Qt::LeftButton);
}

void TForm_clip::bsSkinSlider2Change(QObject*)
{
    const int value = bsSkinSlider2->value();
    SetPlayBarWidth(PlayBarWidth(value, ClipPlayBarShrink));
    SeekBar.Change(*Player, value, bsSkinSlider2->maximum(), Duration);
}

void TForm_clip::bsSkinSlider2MouseUp(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int)
{
    // The label is read through the callable only if SeekBar asks for it. A true result shows
    // playing and disables playing the range.
    if (SeekBar.MouseUp(*Player, button == Qt::LeftButton, bsSkinSlider2->value(), bsSkinSlider2->maximum(),
                        Duration, [this] { return Label8->text().toStdString(); })) {
        ShowPlaying();
        ZofButton_play1->setEnabled(false);
    }
}

void TForm_clip::SOUND_ONClick(QObject*)
{
    // Clicking SOUND_ON mutes the player, and SOUND_OFF unmutes it.
    ShowMuted(true);
    Player->Mute = true;
}

void TForm_clip::SOUND_OFFClick(QObject*)
{
    ShowMuted(false);
    Player->Mute = false;
}

void TForm_clip::SOUND_VOLChange(QObject*)
{
    if (Player)
        Player->AudioVolume = SOUND_VOL->value();
}

}  // namespace tessaro
