// The clip dialog from the main window's clip command, headless, on the
// generated clips: activation, the markers, typed and picked times, the
// range played, OK and Cancel.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "EditingDialogsFixture.h"
#include "rules/texts/TimeTexts.h"
#include "rules/panel/PanelValues.h"
#include "rules/clip/ClipTrack.h"
#include "rules/player/SeekArithmetic.h"
#include "media/player/FFPlayer.h"
#include "platform/core/MainThread.h"
#include "support/CoveringWindow.h"

namespace tessaro::test {
namespace {

// One hundred seconds in microseconds, the time unit of the clip fields (0.5 s is 500000).
constexpr int64_t k100s = 100000000;

class ClipDialog : public EditingDialogsTest {
protected:
    // Runs the clip command; Action works in the dialog and answers its modal result.
    void Clip(const std::function<int(TForm_clip&)>& action)
    {
        // The action is registered for the modal form, so the clip command's modal dialog runs it,
        // and its return value becomes the modal result.
        script->OnModal("Form_clip", [action](TForm& f) { return action(static_cast<TForm_clip&>(f)); });
        form->button_clipClick(form->button_clip);
    }
    // A drag of a marker by Dx pixels in one mouse step.
    static void Drag(TForm_clip& d, TZofButton* marker, int dx)
    {
        // Both markers are pressed and released through the start marker's handlers; only the move
        // is sent to each marker's own handler.
        d.ZofButton_startMouseDown(marker, Qt::LeftButton, {}, 0, 0);
        if (marker == d.ZofButton_start)
            d.ZofButton_startMouseMove(marker, {}, dx, 0);
        else
            d.ZofButoon_endMouseMove(marker, {}, dx, 0);
        d.ZofButton_startMouseUp(marker, Qt::LeftButton, {}, dx, 0);
    }
    static std::string Text(const TSkinEdit* edit) { return edit->text().toStdString(); }
    std::vector<std::string> ClipLines(TTaskNode* clip) const { return Captions(clip); }
    // Returns the first child whose caption is "Clip", or nullptr if there is none.
    TTaskNode* ClipNode(TTaskNode* root) const
    {
        for (int i = 0; i < root->childCount(); ++i)
            if (root->Child(i)->Data.Caption == "Clip")
                return root->Child(i);
        return nullptr;
    }
};

TEST_F(ClipDialog, OkOnAFreshTaskStoresTheWholeTrackAndAddsTheClipNode)
{
    AddFiles({"mpeg4_mp3.avi"});
    TTree& task = Task(0);
    task.AudioBitrate = 128000;
    task.VideoBitrate = 768000;
    int64_t duration = 0;
    bool mainDisabled = false;
    Clip([&](TForm_clip& d) {
        duration = d.Duration;
        mainDisabled = !form->isEnabled();
        // On a fresh task, the track spans markers 22 to 421, which is 399 pixels. The clip
        // picture starts 6 pixels right of the start marker.
        EXPECT_EQ(d.StartMarker(), 22);
        EXPECT_EQ(d.EndMarker(), 421);
        EXPECT_EQ(d.Image_clip->x(), 28);
        EXPECT_EQ(d.Image_clip->width(), 395);
        EXPECT_EQ(Text(d.Edit1), "00:00:00.000");
        // The task follows the dialog already.
        EXPECT_EQ(task.ClipEnd, 399 * TrackPixelTime(d.Duration));
        EXPECT_EQ(Text(d.Edit2), FormatTimeMs(task.ClipEnd));
        EXPECT_EQ(d.Label3->text().toStdString(), FormatTimeMs(task.ClipEnd));
        EXPECT_EQ(d.Label7->text().toStdString(), FormatTimeMs(d.Duration));
        EXPECT_FALSE(d.ZofButton1->isEnabled());
        EXPECT_FALSE(d.ZofButton2->isEnabled());
        return mrOk;
    });
    // The generated clip lasts longer than 1.9 s.
    ASSERT_GT(duration, 1900000);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(Form_clip->Player->Playing());
    const int64_t end = 399 * TrackPixelTime(duration);
    EXPECT_TRUE(task.HasClip);
    EXPECT_EQ(task.ClipStart, 0);
    EXPECT_EQ(task.ClipEnd, end);
    // The estimated size is derived from the clip length and the two bitrates set above.
    EXPECT_EQ(task.EstimatedSize, EstimatedSizeText(end, 128000, 768000));
    TTaskNode* clip = ClipNode(Root(0));
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->Checked());
    EXPECT_TRUE(clip->isExpanded());
    EXPECT_TRUE(form->Tree1->IsSelected(clip));
    EXPECT_EQ(ClipLines(clip), (std::vector<std::string>{"StartTime = 00:00:00.000", "EndTime   = " + FormatTimeMs(end),
                                                          "TotalTime = " + FormatTimeMs(end)}));

    // A second OK replaces the node instead of adding one.
    Clip([](TForm_clip& d) {
        // Applying a new start to a task that already has a clip must update the existing Clip
        // node rather than adding one.
        d.Edit1->setText("00:00:01.000");
        d.bsSkinButton1Click(d.bsSkinButton1);
        return mrOk;
    });
    EXPECT_EQ(Root(0)->childCount(), 1);
    EXPECT_EQ(ClipLines(ClipNode(Root(0)))[0], "StartTime = 00:00:01.000");
}

TEST_F(ClipDialog, MarkersAndTypedTimesOnAHundredSecondScaleAndCancelRestoresTheRange)
{
    AddFiles({"mpeg4_mp3.avi"});
    TTree& task = Task(0);
    Clip([&](TForm_clip& d) {
        // The markers' arithmetic on a 100-second file.
        d.Duration = k100s;
        // With 100 s the pixel time is 250627 µs, so a reset gives 399 × 250627 = 100000173, just
        // past the file's end.
        d.bsSkinButton3Click(d.bsSkinButton3);
        EXPECT_EQ(task.ClipEnd, 100000173);
        EXPECT_FALSE(d.ZofButton_play1->isEnabled());

        // A 100-pixel drag moves the marker from 22 to 122. The start becomes 100 × 250627 =
        // 25062700, shown truncated to the millisecond.
        Drag(d, d.ZofButton_start, 100);
        EXPECT_EQ(d.StartMarker(), 122);
        EXPECT_EQ(ClipRangeStart, 25062700);
        EXPECT_EQ(task.ClipStart, 25062700);
        EXPECT_EQ(Text(d.Edit1), "00:00:25.062");
        EXPECT_EQ(d.Image_clip->x(), 128);
        EXPECT_TRUE(d.ZofButton_play1->isEnabled());
        // Quickly far to the left: the marker stays.
        Drag(d, d.ZofButton_start, -150);
        EXPECT_EQ(d.StartMarker(), 122);

        d.Edit1->setText("00:00:50.000");
        // Typing alone changes nothing in the task.
        EXPECT_EQ(task.ClipStart, 25062700);
        d.bsSkinButton1Click(d.bsSkinButton1);
        EXPECT_EQ(d.StartMarker(), 222);
        EXPECT_EQ(task.ClipStart, 50000000);

        // An end before the start shows the previous end again.
        d.Edit2->setText("00:00:10.000");
        d.bsSkinButton2Click(d.bsSkinButton2);
        // The refused end shows the previous end, 100000173 µs, which is displayed as 1:40.000.
        EXPECT_EQ(Text(d.Edit2), "00:01:40.000");
        EXPECT_EQ(task.ClipEnd, 100000173);
        // One past the file ends at the file's end.
        d.Edit2->setText("00:09:00.000");
        d.bsSkinButton2Click(d.bsSkinButton2);
        EXPECT_EQ(task.ClipEnd, k100s);
        EXPECT_EQ(d.EndMarker(), 421);

        // The end marker dragged onto the start stops 7 pixels right of it.
        Drag(d, d.ZofButoon_end, -300);
        // The start marker is at 222, so the end stops at 229. The end time is (229 - 22) × 250627
        // = 207 × 250627.
        EXPECT_EQ(d.EndMarker(), 229);
        EXPECT_EQ(task.ClipEnd, 207 * 250627);
        EXPECT_EQ(d.Label3->text().toStdString(), FormatTimeMs(207 * 250627 - 50000000));
        return mrCancel;
    });
    // Cancel: the range the task had, no clip, no node.
    EXPECT_FALSE(task.HasClip);
    // The task was fresh before the dialog, so Cancel brings its range back to 0 and 0.
    EXPECT_EQ(task.ClipStart, 0);
    EXPECT_EQ(task.ClipEnd, 0);
    EXPECT_EQ(Root(0)->childCount(), 0);
    EXPECT_TRUE(form->isEnabled());
}

// The range's length is kept after every change of the range, and the length
// label shows it.
TEST_F(ClipDialog, TheLengthFollowsEveryChangeOfTheRange)
{
    AddFiles({"mpeg4_mp3.avi"});
    // A value the dialog never produces, so the check below proves that activation sets the
    // length.
    ClipLength = -1;
    Clip([](TForm_clip& d) {
        EXPECT_EQ(ClipLength, 399 * TrackPixelTime(d.Duration));  // activation: the whole file
        d.Duration = k100s;
        const struct {
            const char* step;
            std::function<void()> change;
            int64_t length;
        } steps[] = {
            {"reset", [&] { d.bsSkinButton3Click(d.bsSkinButton3); }, 100000173},
            {"start dragged", [&] { Drag(d, d.ZofButton_start, 100); }, 100000173 - 25062700},
            {"start typed",
             [&] {
                 d.Edit1->setText("00:00:50.000");
                 d.bsSkinButton1Click(d.bsSkinButton1);
             },
             100000173 - 50000000},
            {"end typed",
             [&] {
                 d.Edit2->setText("00:01:00.000");
                 d.bsSkinButton2Click(d.bsSkinButton2);
             },
             10000000},
            {"end refused",
             [&] {
                 d.Edit2->setText("00:00:10.000");
                 d.bsSkinButton2Click(d.bsSkinButton2);
             },
             10000000},
            // From 261 (a minute) to 281.
            {"end dragged", [&] { Drag(d, d.ZofButoon_end, 20); }, (281 - 22) * int64_t(250627) - 50000000},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.step);
            s.change();
            EXPECT_EQ(ClipLength, s.length);
            // Whatever the step, the length must equal end minus start.
            EXPECT_EQ(ClipLength, ClipRangeEnd - ClipRangeStart);
            EXPECT_EQ(d.Label3->text().toStdString(), FormatTimeMs(s.length));
        }
        return mrCancel;
    });
}

TEST_F(ClipDialog, CancelAfterAnEarlierOkKeepsTheRangeTheClipLinesShow)
{
    AddFiles({"mpeg4_mp3.avi"});
    TTree& task = Task(0);
    Clip([](TForm_clip& d) {
        d.Edit1->setText("00:00:00.500");
        d.bsSkinButton1Click(d.bsSkinButton1);
        return mrOk;
    });
    const int64_t start = task.ClipStart, end = task.ClipEnd;
    ASSERT_EQ(start, 500000);
    Clip([](TForm_clip& d) {
        Drag(d, d.ZofButton_start, 150);
        // Both the drag and the reset change the range inside the dialog, and the Cancel must undo
        // both.
        d.bsSkinButton3Click(d.bsSkinButton3);
        return mrCancel;
    });
    EXPECT_TRUE(task.HasClip);
    EXPECT_EQ(task.ClipStart, start);
    EXPECT_EQ(task.ClipEnd, end);
    // The node still shows the 0.5 s start from the earlier OK.
    EXPECT_EQ(ClipLines(ClipNode(Root(0)))[0], "StartTime = 00:00:00.500");
}

// Coming back to the dialog from another window activates it again: the
// file is not opened again and the markers stay where they were dragged.
TEST_F(ClipDialog, ActivatedAgainTheDialogKeepsItsRange)
{
    AddFiles({"mpeg4_mp3.avi"});
    Clip([](TForm_clip& d) {
        Drag(d, d.ZofButton_start, 100);
        const int64_t start = ClipRangeStart;
        EXPECT_GT(start, 0);
        // Another window covers the dialog and goes away again, so the dialog is activated a
        // second time while its modal loop is still running.
        CoverAndUncover(d);
        EXPECT_TRUE(WaitUntilActive(d));
        EXPECT_EQ(d.StartMarker(), 122);
        EXPECT_EQ(ClipRangeStart, start);
        EXPECT_EQ(d.ModalResult(), mrNone);
        return mrOk;
    });
    EXPECT_TRUE(Task(0).HasClip);
    EXPECT_GT(Task(0).ClipStart, 0);
}

TEST_F(ClipDialog, ARangeWithCloseEndsPlacesTheEndMarkerSixPixelsFurther)
{
    AddFiles({"mpeg4_mp3.avi"});
    TTree& task = Task(0);
    // A 5 ms range is set on the task before the dialog opens, so the start and end markers could
    // land almost on the same pixel.
    task.HasClip = true;
    task.ClipStart = 1000000;
    task.ClipEnd = 1005000;
    int start = 0, end = 0, expected = 0;
    Clip([&](TForm_clip& d) {
        start = d.StartMarker();
        end = d.EndMarker();
        expected = MarkerForTime(task.ClipEnd, d.Duration, kEndMarkerOffset);
        EXPECT_EQ(Text(d.Edit1), "00:00:01.000");
        EXPECT_EQ(Text(d.Edit2), "00:00:01.005");
        return mrCancel;
    });
    EXPECT_EQ(end, expected);
    // The end marker is computed with the end offset, which keeps it at least 6 pixels right of
    // the start marker.
    EXPECT_GE(end - start, 6);
}

TEST_F(ClipDialog, PlayingTheRangePausesAtItsEndAndTheEndTakenFromThePlayer)
{
    AddFiles({"mpeg4_mp3.avi"});
    int64_t paused = -1;
    int typedMarker = 0, pickedMarker = 0;
    int64_t picked = -1;
    Clip([&](TForm_clip& d) {
        d.Edit1->setText("00:00:00.300");
        d.bsSkinButton1Click(d.bsSkinButton1);
        d.Edit2->setText("00:00:01.000");
        d.bsSkinButton2Click(d.bsSkinButton2);
        // Plays the typed range from 0.3 s to 1.0 s. The player must pause by itself at the
        // range's end.
        d.ZofButton_play1Click(d.ZofButton_play1);
        EXPECT_TRUE(d.PlayingRange);
        EXPECT_TRUE(d.ZofButton_pause->isEnabled());
        const bool done = WaitPumping([&] { return d.Player->Paused() && d.ZofButton_play->isEnabled(); }, 5, 15000);
        EXPECT_TRUE(done);
        paused = ParseTimeMs(d.Label8->text().toStdString());
        // From the player: the end marker 6 pixels right of the typed one.
        const int64_t p = d.Player->CurrentPosition;
        // The marker for the player's position, computed without the end offset.
        typedMarker = MarkerForTime(p, d.Duration);
        EXPECT_TRUE(d.ZofButton2->isEnabled());
        // The end is taken from the player: the end becomes its current position, and ZofButton1
        // is disabled afterwards.
        d.ZofButton2Click(d.ZofButton2);
        picked = ClipRangeEnd;
        pickedMarker = d.EndMarker();
        EXPECT_EQ(picked, p);
        EXPECT_FALSE(d.ZofButton1->isEnabled());
        return mrCancel;
    });
    EXPECT_GE(paused, 1000000);
    EXPECT_LT(paused, 1500000);
    // The picked end marker lies 6 pixels right of the marker computed without the offset.
    EXPECT_EQ(pickedMarker, typedMarker + 6);
    EXPECT_FALSE(Form_clip->Player->Playing());
}

// Pause pressed right after a seek, while the slider's release still waits
// for the position: the dialog's player stays paused at the seek's place.
TEST_F(ClipDialog, PauseRightAfterASeekStaysPaused)
{
    AddFiles({"long_gop.mp4"});
    bool paused = false, playEnabled = false, pauseEnabled = true, landed = false;
    int64_t pts = -1, target = 0;
    Clip([&](TForm_clip& d) {
        d.ZofButton_playClick(d.ZofButton_play);
        EXPECT_TRUE(WaitPumping([&] { return ParseTimeMs(d.Label8->text().toStdString()) > 200000; }, 5, 15000));
        // Seeks to the middle of the slider; the target time is derived from that value in the
        // same way the dialog derives it.
        const int value = d.bsSkinSlider2->maximum() / 2;
        target = SeekTargetForSliderValue(d.Duration, value, d.bsSkinSlider2->maximum());
        // The drag's pause reaches the window as a state event, and leaves
        // Pause to be pressed as the user does.
        bool pauseDelivered = false;
        // Wraps the window's state handler and restores it after the pause has arrived, so the
        // window keeps seeing every state change.
        const TPlayStateEvent windowState = d.Player->OnState;
        d.Player->OnState = [&](TCustomPlayer* p, TPlayState state) {
            windowState(p, state);
            pauseDelivered = pauseDelivered || state == psPause;
        };
        d.bsSkinSlider2MouseDown(d.bsSkinSlider2, Qt::LeftButton, {}, value, 8);
        d.bsSkinSlider2->setValue(value);
        EXPECT_TRUE(WaitPumping([&] { return pauseDelivered; }, 5, 15000));
        d.Player->OnState = windowState;
        EXPECT_TRUE(d.ZofButton_pause->isEnabled());
        // A zero-delay timer queues the click, so it runs inside the event processing of the
        // slider's release, while the release still waits for the position.
        QTimer::singleShot(0, &d, [&d] { QTest::mouseClick(d.ZofButton_pause, Qt::LeftButton); });
        d.bsSkinSlider2MouseUp(d.bsSkinSlider2, Qt::LeftButton, {}, value, 8);
        paused = d.Player->Paused();
        playEnabled = d.ZofButton_play->isEnabled();
        pauseEnabled = d.ZofButton_pause->isEnabled();
        landed = WaitPumping(
            [&] {
                d.Player->GetCurrentFrame(pts);
                // The picture must land from up to 41 ms before the target to 1 ms after it.
                return pts <= target + 1000 && pts > target - 41000;
            },
            5, 15000);
        d.ZofButton_stopClick(d.ZofButton_stop);
        return mrCancel;
    });
    EXPECT_TRUE(paused);
    EXPECT_TRUE(playEnabled);
    EXPECT_FALSE(pauseEnabled);
    EXPECT_TRUE(landed) << "picture at " << pts << ", target " << target;
}

TEST_F(ClipDialog, AFileThatDoesNotOpenLeavesTheTaskUntouched)
{
    AddFiles({"mpeg4_mp3.avi"});
    TTree& task = Task(0);
    // A file that fails to open makes the clip command stop before showing the dialog, so the
    // action below never runs.
    task.SourceFile = MediaPath("garbage.avi");
    bool actionRan = false;
    Clip([&](TForm_clip&) {
        actionRan = true;
        return mrOk;
    });
    EXPECT_FALSE(actionRan);
    EXPECT_FALSE(task.HasClip);
    EXPECT_EQ(task.ClipStart, 0);
    EXPECT_EQ(task.ClipEnd, 0);
    EXPECT_EQ(Root(0)->childCount(), 0);
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(ClipDialog, TheClipCommandOnAMergeGroupDoesNothing)
{
    AddFiles({"mpeg4_mp3.avi", "video_only.mp4"});
    Merge([](TForm_Merge& d) {
        MergeRows(d, {0, 1});
        return mrOk;
    });
    ASSERT_EQ(form->Tree1->RootCount(), 1);
    // After the merge, the single root is the merge group. The clip command on it shows no dialog,
    // so the only modal form recorded is Form_Merge.
    form->Tree1->SelectOnly(Root(0));
    Clip([](TForm_clip&) { return mrOk; });
    EXPECT_EQ(script->ModalForms(), (std::vector<std::string>{"Form_Merge"}));
    EXPECT_FALSE(Task(0).HasClip);
}

}  // namespace
}  // namespace tessaro::test
