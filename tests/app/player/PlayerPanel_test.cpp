// The main window's player panel on a generated clip, headless: Qt offscreen,
// SDL's offscreen video and dummy audio.
#include <QImage>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "PlayerPanelFixture.h"
#include "PumpUntil.h"
#include "TestMedia.h"
#include "rules/texts/TimeTexts.h"
#include "forms/controls/ClipPlayerView.h"
#include "rules/player/PlayerPanelState.h"
#include "rules/player/SeekArithmetic.h"
#include "rules/tasks/TaskGlobals.h"
#include "engine/loader/FFmpegApi.h"
#include "media/player/FFPlayer.h"
#include "platform/core/Bitmap.h"
#include "platform/core/IniFile.h"
#include "platform/ui/UiScript.h"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;
const char* const kZero = "00:00:00.000";

TBitmap ShownFrame(TFFPlayer& player)
{
    TBitmap copy;
    copy.Assign(*player.CurrentFrame());
    return copy;
}

bool SamePixels(const TBitmap& a, const TBitmap& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Bits(), a.Bits() + a.SizeInBytes(), b.Bits());
}

using PlayerPanel = PlayerPanelTest;

TEST_F(PlayerPanel, NothingHappensWithoutAPreviewFile)
{
    Window().ZofButton_playClick(nullptr);
    EXPECT_FALSE(Player().Playing());
    EXPECT_FALSE(Window().ZofButton_pause->isEnabled());
}

TEST_F(PlayerPanel, PlaysTheClipMovingTheSliderAndThePositionLabel)
{
    Preview("mpeg4_mp3.avi");
    Window().ZofButton_playClick(nullptr);
    ASSERT_TRUE(Player().Playing()) << Player().LastErrMsg();
    EXPECT_TRUE(ButtonsPlaying());
    EXPECT_GT(PreviewDuration, 1900000);
    EXPECT_EQ(Window().Label7->text().toStdString(), FormatTimeMs(PreviewDuration));
    EXPECT_TRUE(Window().SOUND_VOL->isEnabled());
    // The default drivers leave the test's choice in force.
    EXPECT_STREQ(ff::SDL_GetCurrentAudioDriver(), "dummy");
    EXPECT_STREQ(ff::SDL_GetCurrentVideoDriver(), "offscreen");

    // The picture changes and the position advances while it plays.
    ASSERT_TRUE(WaitFor([&] { return ShownFrame(Player()).Width() > 0 && Position() != kZero; }));
    const TBitmap first = ShownFrame(Player());
    const std::string firstPosition = Position();
    ASSERT_TRUE(WaitFor([&] { return Position() > firstPosition && !SamePixels(ShownFrame(Player()), first); }));
    EXPECT_GT(Window().bsSkinSlider2->value(), 0);
    EXPECT_GT(Window().PLAY_BAR->width(), 0);

    // Mute and volume reach the player.
    Window().SOUND_ONClick(nullptr);
    EXPECT_TRUE(Player().Mute);
    EXPECT_FALSE(Window().SOUND_OFF->isHidden());
    Window().SOUND_OFFClick(nullptr);
    EXPECT_FALSE(Player().Mute);
    EXPECT_TRUE(Window().SOUND_OFF->isHidden());
    Window().SOUND_VOL->setValue(40);
    EXPECT_EQ(Player().AudioVolume, 40);
}

TEST_F(PlayerPanel, EndOfFileRestsPausedAtTheStartAndPlayResumesFromThere)
{
    Preview("mpeg4_mp3.avi");
    Window().ZofButton_playClick(nullptr);
    ASSERT_TRUE(Player().Playing()) << Player().LastErrMsg();
    ASSERT_TRUE(WaitFor([&] { return Position() >= "00:00:01.500"; }));
    // The end seeks to 0 and pauses: play enabled, pause off, stop and snapshot on.
    ASSERT_TRUE(WaitFor([&] {
        return Player().Paused() && Position() < "00:00:00.500" && Window().ZofButton_play->isEnabled();
    })) << Position();
    EXPECT_FALSE(Window().ZofButton_pause->isEnabled());
    EXPECT_TRUE(Window().ZofButton_stop->isEnabled());
    EXPECT_TRUE(Window().ZofButton_shot->isEnabled());
    EXPECT_TRUE(Player().Playing());

    Window().ZofButton_playClick(nullptr);
    EXPECT_FALSE(Player().Paused());
    EXPECT_TRUE(ButtonsPlaying());
    EXPECT_TRUE(WaitFor([&] { return Position() > "00:00:00.500" && Position() < "00:00:01.500"; }));
}

// A stop that comes while the knob is held (no release follows a disabled
// slider) leaves no drag's pause behind: the next playback's end shows paused.
TEST_F(PlayerPanel, AStopDuringADragLeavesNoDragPauseBehind)
{
    Preview("mpeg4_mp3.avi");
    TForm1& w = Window();
    w.ZofButton_playClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Position() >= "00:00:00.300"; }));
    w.bsSkinSlider2MouseDown(w.bsSkinSlider2, Qt::LeftButton, {}, 100, 8);
    w.bsSkinSlider2->setValue(100);
    ASSERT_TRUE(Player().Paused());
    w.ZofButton_stopClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return !Player().Playing() && w.ZofButton_play->isEnabled(); }));
    w.ZofButton_playClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Position() >= "00:00:01.500"; }));
    EXPECT_TRUE(WaitFor([&] {
        return Player().Paused() && Position() < "00:00:00.500" && w.ZofButton_play->isEnabled();
    })) << Position();
    EXPECT_FALSE(w.ZofButton_pause->isEnabled());
}

TEST_F(PlayerPanel, PlayOnTheSamePausedFileOnlyResumes)
{
    Preview("long_6s.mp4");
    Window().ZofButton_playClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Position() >= "00:00:00.300"; }));
    Window().ZofButton_pauseClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Window().ZofButton_play->isEnabled(); }));
    EXPECT_FALSE(Window().ZofButton_pause->isEnabled());
    EXPECT_TRUE(Window().ZofButton_stop->isEnabled());
    const std::string pausedAt = Position();

    // An Open would raise the file-open event, which sets Label7.
    Window().Label7->setText("not opened again");
    Window().ZofButton_playClick(nullptr);
    EXPECT_EQ(Window().Label7->text().toStdString(), "not opened again");
    EXPECT_FALSE(Player().Paused());
    EXPECT_TRUE(ButtonsPlaying());
    // Behind real time (a loaded machine) the label may first go back to the
    // picture actually shown; playing goes on past the pause all the same.
    EXPECT_TRUE(WaitFor([&] { return Position() > pausedAt; }));
}

TEST_F(PlayerPanel, StopClearsThePictureAndThePositionLabel)
{
    Preview("mpeg4_mp3.avi");
    Window().ZofButton_playClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Position() != kZero; }));
    Window().ZofButton_stopClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Position() == kZero; }));
    EXPECT_FALSE(Player().Playing());
    EXPECT_TRUE(ButtonsStopped());
    EXPECT_EQ(Window().bsSkinSlider2->value(), 0);
    EXPECT_EQ(Window().PLAY_BAR->width(), 1);
    EXPECT_EQ(ShownFrame(Player()).Width(), 0);
    // The panel paints itself black once nothing plays.
    const QImage panel = Window().Panel1->Surface()->grab().toImage();
    EXPECT_EQ(panel.pixelColor(panel.width() / 2, panel.height() / 2), QColor(Qt::black));
}

// A file the player cannot play: the buttons stay stopped and the user is
// told once, with the player's reason.
TEST_F(PlayerPanel, AFailedOpenLeavesTheButtonsStoppedAndSaysWhy)
{
    ASSERT_FALSE(Player().Open(MediaPath("garbage.avi"), 0, false));
    const std::string reason = Player().LastErrMsg();
    ASSERT_NE(reason.find("garbage.avi"), std::string::npos) << reason;
    TUiScript script;
    script.ExpectMessage(PlayFailedText(reason), mrOk, TMsgKind::mtWarning);
    Preview("garbage.avi");
    Window().ZofButton_playClick(nullptr);
    EXPECT_FALSE(Player().Playing());
    EXPECT_TRUE(ButtonsStopped());
    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_EQ(script.Messages().size(), 1u);
}

TEST_F(PlayerPanel, DragWhilePlayingPausesAndReleaseResumesOnce)
{
    Preview("mpeg4_mp3.avi");
    Window().ZofButton_playClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Position() != kZero; }));
    TForm1& w = Window();

    // Not held: the value only moves the progress picture.
    w.bsSkinSlider2->setValue(270);
    EXPECT_EQ(w.PLAY_BAR->width(), 240);
    EXPECT_FALSE(Seeking);
    EXPECT_FALSE(Player().Paused());

    w.bsSkinSlider2MouseDown(w.bsSkinSlider2, Qt::LeftButton, {}, 135, 8);
    w.bsSkinSlider2->setValue(135);
    EXPECT_TRUE(Seeking);
    EXPECT_TRUE(PausedForSeek);
    EXPECT_TRUE(Player().Paused());
    EXPECT_EQ(w.PLAY_BAR->width(), 120);  // round(135 - 14.85)

    // A second release while the first one waits is ignored.
    bool nestedIgnored = false;
    QTimer::singleShot(0, &w, [&] {
        const bool waiting = SeekReleaseWaiting();
        w.bsSkinSlider2MouseUp(w.bsSkinSlider2, Qt::LeftButton, {}, 135, 8);
        nestedIgnored = waiting && Seeking && PausedForSeek;
    });
    const std::string released = Position();
    w.bsSkinSlider2MouseUp(w.bsSkinSlider2, Qt::LeftButton, {}, 135, 8);
    EXPECT_TRUE(nestedIgnored);
    // The label showed the knob's time; it moves on from there as it plays.
    EXPECT_EQ(released, FormatTimeMs(SeekTargetForSliderValue(PreviewDuration, 135, w.bsSkinSlider2->maximum())));
    EXPECT_TRUE(WaitFor([&] { return Position() != released; }));
    EXPECT_FALSE(Seeking);
    EXPECT_FALSE(PausedForSeek);
    EXPECT_FALSE(Player().Paused());
    EXPECT_TRUE(ButtonsPlaying());
    // And it plays on.
    EXPECT_TRUE(WaitFor([&] { return Position() > "00:00:01.000"; }));
}

// Key frames at 0 and 8.33 s: a drag of the slider to the middle shows the
// picture there, and the label, the slider, the clock and a snapshot agree on
// it, within a picture; paused it rests there, playing it plays on from it.
TEST_F(PlayerPanel, DragIntoALongGroupOfPictures_ShowsThePictureAtTheTarget)
{
    TUiScript script;
    TForm_Preferences& prefs = *preferences_;
    const std::string shots = Folder() + "Snapshot";
    prefs.Edit2->setText(QString::fromStdString(shots));
    prefs.ComboBox2->setCurrentIndex(1);  // BMP
    prefs.Edit4->setValue(0);
    Preview("long_gop.mp4");
    TForm1& w = Window();
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        w.ZofButton_playClick(nullptr);
        ASSERT_TRUE(WaitFor([&] { return ShownFrame(Player()).Width() > 0 && Position() > "00:00:00.200"; }));
        const TBitmap early = ShownFrame(Player());
        if (paused) {
            w.ZofButton_pauseClick(nullptr);
            ASSERT_TRUE(WaitFor([&] { return w.ZofButton_play->isEnabled(); }));
        }
        const int value = paused ? 135 : 81;
        const int64_t target = SeekTargetForSliderValue(PreviewDuration, value, w.bsSkinSlider2->maximum());
        w.bsSkinSlider2MouseDown(w.bsSkinSlider2, Qt::LeftButton, {}, value, 8);
        w.bsSkinSlider2->setValue(value);
        w.bsSkinSlider2MouseUp(w.bsSkinSlider2, Qt::LeftButton, {}, value, 8);
        EXPECT_EQ(Player().Paused(), paused);
        const int64_t label = ParseTimeMs(Position());
        int64_t pts = -1;
        Player().GetCurrentFrame(pts);
        // Playing, the clock may have run on a little since.
        const int64_t ran = paused ? 0 : 300000;
        EXPECT_GE(label, target - 41000) << Position();
        EXPECT_LE(label, target + 1000 + ran) << Position();
        EXPECT_GE(pts, target - 41000);
        EXPECT_LE(pts, target + 1000 + ran);
        EXPECT_NEAR(w.bsSkinSlider2->value(), value, 2);
        EXPECT_GE(Player().CurrentPosition, target - 41000);
        if (paused) {
            w.ZofButton_shotClick(nullptr);
            ASSERT_TRUE(fs::exists(shots + "/long_gop_1.BMP"));
            // The snapshot takes the picture on screen, not the one played before.
            EXPECT_FALSE(SamePixels(ShownFrame(Player()), early));
            PumpFor(300);
            EXPECT_EQ(ParseTimeMs(Position()), label);
        } else {
            EXPECT_TRUE(WaitFor([&] { return ParseTimeMs(Position()) > target + 300000; }));
        }
        w.ZofButton_stopClick(nullptr);
        ASSERT_TRUE(WaitFor([&] { return !Player().Playing(); }));
    }
}

// While the knob is dragged the label tells where the knob is, and the
// picture goes to the latest place the knob went to, however fast it moves.
TEST_F(PlayerPanel, DraggingTheKnob_TheLabelFollowsItAndThePictureItsLatestPlace)
{
    Preview("long_gop.mp4");
    TForm1& w = Window();
    w.ZofButton_playClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return ShownFrame(Player()).Width() > 0 && Position() > "00:00:00.200"; }));
    const int maximum = w.bsSkinSlider2->maximum();
    auto knob = [&](int value) { return SeekTargetForSliderValue(PreviewDuration, value, maximum); };
    w.bsSkinSlider2MouseDown(w.bsSkinSlider2, Qt::LeftButton, {}, 0, 8);
    for (const int value : {60, 200, 135}) {
        w.bsSkinSlider2->setValue(value);
        EXPECT_EQ(Position(), FormatTimeMs(knob(value))) << "knob at " << value;
    }
    const int64_t target = knob(135);
    auto shownThere = [&] {
        int64_t pts = -1;
        Player().GetCurrentFrame(pts);
        return pts <= target + 1000 && pts > target - 41000;
    };
    EXPECT_TRUE(WaitFor(shownThere));
    // The picture's own report does not take the label from the knob.
    EXPECT_EQ(Position(), FormatTimeMs(target));
    w.bsSkinSlider2MouseUp(w.bsSkinSlider2, Qt::LeftButton, {}, 135, 8);
    EXPECT_TRUE(WaitFor([&] { return ParseTimeMs(Position()) > target; })) << Position();
    w.ZofButton_stopClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return !Player().Playing(); }));
}

// Pause pressed right after a seek, while the release still waits for the
// position: the player stays paused at the seek's place.
TEST_F(PlayerPanel, PauseRightAfterASeek_StaysPaused)
{
    Preview("long_gop.mp4");
    TForm1& w = Window();
    w.ZofButton_playClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Position() > "00:00:00.200"; }));
    const int64_t target = SeekTargetForSliderValue(PreviewDuration, 200, w.bsSkinSlider2->maximum());
    // The drag's pause reaches the window as a state event.
    bool pauseDelivered = false;
    const TPlayStateEvent formState = Player().OnState;
    Player().OnState = [&](TCustomPlayer* p, TPlayState state) {
        formState(p, state);
        pauseDelivered = pauseDelivered || state == psPause;
    };
    w.bsSkinSlider2MouseDown(w.bsSkinSlider2, Qt::LeftButton, {}, 200, 8);
    w.bsSkinSlider2->setValue(200);
    ASSERT_TRUE(WaitFor([&] { return pauseDelivered; }));
    Player().OnState = formState;
    // It leaves Pause to be pressed, as the user does.
    EXPECT_TRUE(w.ZofButton_pause->isEnabled());
    QTimer::singleShot(0, &w, [&] {
        EXPECT_TRUE(w.ZofButton_pause->isEnabled());
        QTest::mouseClick(w.ZofButton_pause, Qt::LeftButton);
    });
    w.bsSkinSlider2MouseUp(w.bsSkinSlider2, Qt::LeftButton, {}, 200, 8);
    EXPECT_TRUE(Player().Paused());
    EXPECT_TRUE(w.ZofButton_play->isEnabled());
    EXPECT_FALSE(w.ZofButton_pause->isEnabled());
    int64_t pts = -1;
    ASSERT_TRUE(WaitFor([&] {
        Player().GetCurrentFrame(pts);
        return pts <= target + 1000 && pts > target - 41000;
    })) << "picture at " << pts;
    w.ZofButton_stopClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return !Player().Playing(); }));
}

// A click on the seek bar beside its knob seeks to the time under the
// pointer, as a drag there does, and playing goes on from it.
TEST_F(PlayerPanel, AClickOnTheSeekBarSeeksToTheTimeUnderThePointer)
{
    Preview("long_gop.mp4");
    TForm1& w = Window();
    w.ZofButton_playClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return ShownFrame(Player()).Width() > 0 && Position() > "00:00:00.200"; }));
    TSkinSlider& slider = *w.bsSkinSlider2;
    const QPoint at(slider.width() * 3 / 4, slider.height() / 2);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, at);
    // The knob stands under the pointer.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = option.sliderValue = slider.value();
    option.subControls = QStyle::SC_SliderHandle;
    const QRect knob = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    EXPECT_LE(std::abs(knob.center().x() - at.x()), 2) << knob.center().x();
    const int64_t target = SeekTargetForSliderValue(PreviewDuration, slider.value(), slider.maximum());
    EXPECT_FALSE(Player().Paused());
    EXPECT_GE(ParseTimeMs(Position()), target - 41000) << Position();
    EXPECT_TRUE(WaitFor([&] { return ParseTimeMs(Position()) > target + 200000; })) << Position();
    w.ZofButton_stopClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return !Player().Playing(); }));
}

// Edit > Clear empties the list: nothing is loaded, and the panel's times
// say so, whether the file was playing or only selected.
TEST_F(PlayerPanel, ClearingTheListPutsTheTimesBackToZero)
{
    TForm1& w = Window();
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play ? "playing" : "selected");
        w.AddFiles({MediaPath("mpeg4_mp3.avi")});
        ASSERT_NE(w.Label7->text().toStdString(), kZero);
        if (play) {
            w.ZofButton_playClick(nullptr);
            ASSERT_TRUE(WaitFor([&] { return Position() > "00:00:00.200"; }));
        }
        w.Clear1Click(w.Clear1);
        WaitFor([&] { return !Player().Playing(); });
        EXPECT_EQ(w.Label7->text().toStdString(), kZero);
        EXPECT_EQ(Position(), kZero);
        EXPECT_EQ(w.bsSkinSlider2->value(), 0);
    }
}

TEST_F(PlayerPanel, SnapshotsAreNumberedAndAMissingFolderWarns)
{
    TUiScript script;
    TForm_Preferences& prefs = *preferences_;
    const std::string shots = Folder() + "Snapshot";
    prefs.Edit2->setText(QString::fromStdString(shots));
    prefs.ComboBox2->setCurrentIndex(3);  // TIFF
    prefs.Edit4->setValue(0);

    // Nothing on screen: nothing saved, no message.
    Window().ZofButton_shotClick(nullptr);
    EXPECT_TRUE(fs::is_empty(shots));

    Preview("mpeg4_mp3.avi");
    Window().ZofButton_playClick(nullptr);
    ASSERT_TRUE(WaitFor([&] { return ShownFrame(Player()).Width() > 0; }));
    Window().ZofButton_shotClick(nullptr);
    Window().ZofButton_shotClick(nullptr);
    EXPECT_TRUE(fs::exists(shots + "/mpeg4_mp3_1.TIFF"));
    EXPECT_TRUE(fs::exists(shots + "/mpeg4_mp3_2.TIFF"));
    EXPECT_EQ(prefs.Edit4->value(), 2);
    EXPECT_EQ(TIniFile(Folder() + "Setup.ini").ReadInteger("Setup", "Snapshot_count", -1), 2);

    // After "Zero" the next number is the first free one.
    prefs.bsSkinButton1Click(nullptr);
    Window().ZofButton_shotClick(nullptr);
    EXPECT_TRUE(fs::exists(shots + "/mpeg4_mp3_3.TIFF"));
    EXPECT_EQ(prefs.Edit4->value(), 3);

    prefs.Edit2->setText(QString::fromStdString(Folder() + "missing"));
    script.ExpectMessage("Can not found specified folder, picture has not been saved.", mrOk,
                         TMsgKind::mtWarning);
    Window().ZofButton_shotClick(nullptr);
    EXPECT_EQ(script.PendingMessages(), 0u);
    EXPECT_EQ(prefs.Edit4->value(), 3);

    // The open button shows the snapshot folder.
    Window().ZofButton_openClick(nullptr);
    ASSERT_EQ(script.ShellRequests().size(), 1u);
    EXPECT_EQ(script.ShellRequests()[0].Target, Folder() + "missing");
}

// The clip dialog's side, with stand-in controls.
class TFakeClipView : public TClipPlayerView {
public:
    explicit TFakeClipView(QWidget* parent)
    {
        display = new TPlayerHostPanel(parent);
        Label7 = new QLabel(kZero, parent);
        Label8 = new QLabel(kZero, parent);
        SOUND_VOL = new TSkinSlider("SOUND_VOL", parent);
        SOUND_VOL->setRange(0, 128);
        bsSkinSlider2 = new TSkinSlider("bsSkinSlider2", parent);
        bsSkinSlider2->setRange(0, 407);
        PLAY_BAR = new QLabel(bsSkinSlider2);
        for (TZofButton** b : {&ZofButton_play, &ZofButton_play1, &ZofButton_pause, &ZofButton_stop, &ZofButton1,
                               &ZofButton2})
            *b = new TZofButton(parent);
    }
    bool Showing() const override { return showing; }
    bool showing = true;
};

TEST_F(PlayerPanel, WhileTheClipDialogShowsTheEventsDriveItsControls)
{
    QWidget dialog;
    TFakeClipView clip(&dialog);
    Window().ClipPlayer = &clip;
    clip.ZofButton2->setEnabled(true);
    ClipRangeStart = 300000;
    ClipRangeEnd = 800000;

    ASSERT_TRUE(Player().Open(MediaPath("mpeg4_mp3.avi"), clip.display->PlayerWindowHandle(), true));
    EXPECT_GT(clip.Duration, 1900000);
    EXPECT_EQ(clip.Label7->text().toStdString(), FormatTimeMs(clip.Duration));
    EXPECT_TRUE(clip.bsSkinSlider2->isEnabled());
    EXPECT_TRUE(clip.SOUND_VOL->isEnabled());
    EXPECT_FALSE(clip.ZofButton2->isEnabled());
    EXPECT_FALSE(clip.ZofButton_play1->isEnabled());
    // The main window's controls stay as they were.
    EXPECT_EQ(PreviewDuration, 0);
    EXPECT_EQ(Window().Label7->text().toStdString(), kZero);

    // Playing the range pauses at its end; the pick buttons follow the position.
    clip.PlayingRange = true;
    Player().Resume();
    ASSERT_TRUE(WaitFor([&] { return Player().Paused() && clip.ZofButton_play1->isEnabled(); }));
    const int64_t at = ParseTimeMs(clip.Label8->text().toStdString());
    EXPECT_GE(at, ClipRangeEnd);
    EXPECT_LT(at, ClipRangeEnd + 500000);
    EXPECT_TRUE(clip.ZofButton2->isEnabled());   // past the start
    EXPECT_FALSE(clip.ZofButton1->isEnabled());  // not before the end
    EXPECT_GT(clip.bsSkinSlider2->value(), 0);
    EXPECT_EQ(Window().Label8->text().toStdString(), kZero);

    Player().Stop(true);
    ASSERT_TRUE(WaitFor([&] { return !clip.bsSkinSlider2->isEnabled(); }));
    EXPECT_EQ(clip.Label8->text().toStdString(), kZero);
    EXPECT_EQ(clip.PLAY_BAR->width(), 1);
    EXPECT_TRUE(clip.ZofButton_play->isEnabled());
    EXPECT_FALSE(clip.ZofButton_stop->isEnabled());
    Window().ClipPlayer = nullptr;
}

}  // namespace
}  // namespace tessaro::test
