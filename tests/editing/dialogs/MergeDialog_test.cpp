// The merge dialog from the main window's merge command, headless, on the
// generated clips: merging, numbering, add, remove, split, rename, OK and
// Cancel, and the task list rebuilt after OK.
#include <QFontMetrics>
#include <QTest>

#include <climits>

#include "EditingDialogsFixture.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/MergeLists.h"
#include "media/probe/AVProbe.h"
#include "resources/ProgramPictures.h"
#include "support/CoveringWindow.h"

namespace tessaro::test {
namespace {

using V = std::vector<std::string>;
using MergeDialog = EditingDialogsTest;

TEST_F(MergeDialog, TwoFilesBecomeOneGroupWithTheSummedDuration)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4"});
    const int64_t sum = Task(0).Duration + Task(1).Duration;
    const int32_t idA = Task(0).TaskId, idB = Task(1).TaskId;
    Merge([&](TForm_Merge& d) {
        EXPECT_EQ(Texts(d.ListBox1), (V{MediaPath("mpeg4_mp3.avi"), MediaPath("h264_aac.mp4")}));
        // Merge stays disabled until rows in the first list are selected and that list's click
        // handler has run.
        EXPECT_FALSE(d.button_merge->isEnabled());
        Select(d.ListBox1, {0, 1});
        d.ListBox1ListBoxClick(d.ListBox1);
        EXPECT_TRUE(d.button_merge->isEnabled());
        // Merging moves both files out of the first list into a new item, "Merged Item 1", whose
        // members show in the third list.
        d.button_mergeClick(d.button_merge);
        EXPECT_EQ(Texts(d.ListBox2), (V{"Merged Item 1"}));
        EXPECT_EQ(Texts(d.ListBox3), (V{MediaPath("mpeg4_mp3.avi"), MediaPath("h264_aac.mp4")}));
        EXPECT_TRUE(d.ListBox1->count() == 0);
        EXPECT_TRUE(d.button_split->isEnabled());
        // The plan keeps the members' original task ids in list order.
        EXPECT_EQ(d.Plan.Items[0].Members[0].Id, idA);
        EXPECT_EQ(d.Plan.Items[0].Members[1].Id, idB);
        return mrOk;
    });
    // OK rebuilds the task list: the two tasks become one group root with the files as its
    // children.
    ASSERT_EQ(form->Tree1->RootCount(), 1);
    TTaskNode* group = Root(0);
    const TTree& g = group->Data;
    EXPECT_TRUE(g.IsMergeGroup);
    EXPECT_EQ(g.Caption, "Merged Item 1");
    // The group's name is also its source file and its output name.
    EXPECT_EQ(g.SourceFile, "Merged Item 1");
    EXPECT_EQ(g.OutputName, "Merged Item 1");
    EXPECT_EQ(Captions(group), (V{"mpeg4_mp3.avi", "h264_aac.mp4"}));
    EXPECT_EQ(g.Duration, sum);
    // Duration is in microseconds; the text is "00:00:0" plus whole seconds, so this check needs a
    // sum under ten seconds.
    EXPECT_EQ(g.DurationText, "00:00:0" + std::to_string(sum / 1000000));
    EXPECT_TRUE(g.HasVideo);
    // The group takes its size, 320 by 240 here, from its first member.
    EXPECT_EQ(g.SourceWidth, 320);
    EXPECT_EQ(g.SourceHeight, 240);
    EXPECT_EQ(g.ProfileIndex, DefaultProfile);
    // Members get ids of their own.
    EXPECT_NE(group->Child(0)->Data.TaskId, idA);
    // Members carry -1 for profile and volume; only the group holds DefaultProfile.
    EXPECT_EQ(group->Child(0)->Data.ProfileIndex, -1);
    EXPECT_EQ(group->Child(0)->Data.Volume, -1);
}

TEST_F(MergeDialog, TheNumberRisesAcrossUsesEvenWhenAnItemWasSplitAway)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4"});
    Merge([](TForm_Merge& d) {
        MergeRows(d, {0, 1});
        return mrOk;
    });
    Merge([](TForm_Merge& d) {
        EXPECT_EQ(Texts(d.ListBox2), (V{"Merged Item 1"}));
        // ClickItem selects item 0 so split has a target; splitting returns both files to the
        // first list.
        ClickItem(d, 0);
        d.button_splitClick(d.button_split);
        EXPECT_EQ(d.ListBox2->count(), 0);
        EXPECT_EQ(d.ListBox1->count(), 2);
        MergeRows(d, {0, 1});
        // The new item is numbered 2 although item 1 was split away, so numbers are not reused.
        EXPECT_EQ(Texts(d.ListBox2), (V{"Merged Item 2"}));
        return mrOk;
    });
    EXPECT_EQ(RootCaptions(), (V{"Merged Item 2"}));
}

TEST_F(MergeDialog, MergeWhileAnotherItemShowsAddAfterMergeAndRemoveKeepsTwo)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4", "video_only.mp4", "mpeg2_mp2.mpg", "odd_321x241.mp4"});
    Merge([](TForm_Merge& d) {
        MergeRows(d, {0, 1});
        ClickItem(d, 0);  // the first item's members show
        // The remaining rows 0 and 1 are now video_only and mpeg2, which become item 2.
        MergeRows(d, {0, 1});
        EXPECT_EQ(Texts(d.ListBox3), (V{MediaPath("video_only.mp4"), MediaPath("mpeg2_mp2.mpg")}));
        // Click the first item, then merge nothing new: add goes to the item made last.
        Select(d.ListBox1, {0});
        d.ListBox1ListBoxClick(d.ListBox1);
        EXPECT_TRUE(d.ZofButton_1->isEnabled());
        // Add moves the one selected file into Items[1], giving it three members and emptying the
        // first list.
        d.ZofButton_1Click(d.ZofButton_1);
        EXPECT_EQ(d.Plan.Items[1].Members.size(), 3u);
        EXPECT_EQ(d.Plan.Items[0].Members.size(), 2u);
        EXPECT_EQ(d.ListBox1->count(), 0);
        EXPECT_FALSE(d.ZofButton_1->isEnabled());

        // Three members: one may go; then two stay.
        Select(d.ListBox3, {0});
        d.ListBox3ListBoxClick(d.ListBox3);
        // With three members remove is enabled; the first row has no up but has down.
        EXPECT_TRUE(d.ZofButton2->isEnabled());
        EXPECT_FALSE(d.Button_up->isEnabled());
        EXPECT_TRUE(d.button_down->isEnabled());
        // The selected video_only moves down to row 1 and stays selected, so remove then sends it
        // back to the first list.
        d.button_downClick(d.button_down);
        EXPECT_EQ(Texts(d.ListBox3)[1], MediaPath("video_only.mp4"));
        d.ZofButton2Click(d.ZofButton2);
        EXPECT_EQ(d.ListBox3->count(), 2);
        EXPECT_FALSE(d.ZofButton2->isEnabled());
        EXPECT_EQ(Texts(d.ListBox1), (V{MediaPath("video_only.mp4")}));
        Select(d.ListBox3, {0});
        d.ListBox3ListBoxClick(d.ListBox3);
        // Two members is the floor: remove stays disabled even with a row selected.
        EXPECT_FALSE(d.ZofButton2->isEnabled());
        return mrOk;
    });
    // In this rebuild the unmerged file comes first, then the groups in item order.
    EXPECT_EQ(RootCaptions(), (V{"video_only.mp4", "Merged Item 1", "Merged Item 2"}));
    EXPECT_EQ(Captions(Root(2)), (V{"mpeg2_mp2.mpg", "odd_321x241.mp4"}));
}

TEST_F(MergeDialog, SplittingTheFirstGroupRestoresTheSecondWithItsOwnSettingsIdsAndEffects)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4", "video_only.mp4", "mpeg2_mp2.mpg"});
    Merge([](TForm_Merge& d) {
        MergeRows(d, {0, 1});
        MergeRows(d, {0, 1});
        return mrOk;
    });
    ASSERT_EQ(form->Tree1->RootCount(), 2);
    TTree& second = Task(1);
    // Settings and effect values set on group 2 directly, to see that they survive the rebuild
    // after group 1 is split.
    second.VideoBitrate = 123456;
    second.HasEffect = true;
    second.Brightness = 10;
    second.Red = -4;
    const int32_t secondId = second.TaskId;
    // Group 1's member ids, which the restored tasks must carry.
    const int32_t m0 = Root(0)->Child(0)->Data.TaskId, m1 = Root(0)->Child(1)->Data.TaskId;
    Merge([](TForm_Merge& d) {
        ClickItem(d, 0);
        d.button_splitClick(d.button_split);
        EXPECT_FALSE(d.button_split->isEnabled());
        return mrOk;
    });
    EXPECT_EQ(RootCaptions(), (V{"mpeg4_mp3.avi", "h264_aac.mp4", "Merged Item 2"}));
    EXPECT_EQ(Task(0).TaskId, m0);
    EXPECT_EQ(Task(1).TaskId, m1);
    EXPECT_EQ(Task(0).ProfileIndex, DefaultProfile);
    EXPECT_FALSE(Task(0).IsMergeGroup);
    const TTree& g = Task(2);
    EXPECT_EQ(g.TaskId, secondId);
    EXPECT_EQ(g.VideoBitrate, 123456);
    // Group 2 keeps its id and bit rate, is Ready again, and its Effect node is rebuilt with its
    // lines after the members.
    EXPECT_EQ(g.State, "Ready");
    EXPECT_EQ(Captions(Root(2)), (V{"video_only.mp4", "mpeg2_mp2.mpg", "Effect"}));
    EXPECT_EQ(Captions(Root(2)->Child(2)), (V{"Brightness = 10", "Red = -4"}));
    // The saved records: one per group that existed, with its members.
    ASSERT_EQ(MergeGroupRecords->size(), 2u);
    EXPECT_EQ((*MergeGroupRecords)[1].Id, secondId);
    EXPECT_EQ((*MergeGroupRecords)[1].Members.size(), 2u);
}

TEST_F(MergeDialog, AnAudioOnlyGroupTakesItsSizeFromItsOwnFirstMember)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4", "audio.mp3", "audio.wav"});
    Merge([](TForm_Merge& d) {
        MergeRows(d, {0, 1});
        MergeRows(d, {0, 1});
        return mrOk;
    });
    ASSERT_EQ(RootCaptions(), (V{"Merged Item 1", "Merged Item 2"}));
    EXPECT_TRUE(Task(0).HasVideo);
    EXPECT_EQ(Task(0).SourceWidth, 320);
    EXPECT_FALSE(Task(1).HasVideo);
    // Audio files have no picture, so the second group's size is -1 by -1 rather than the first
    // group's 320 across.
    EXPECT_EQ(Task(1).SourceWidth, -1);
    EXPECT_EQ(Task(1).SourceHeight, -1);
}

TEST_F(MergeDialog, RenameRefusesEmptyAndUsedNamesAndTheOutputFollowsTheNewName)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4", "video_only.mp4", "mpeg2_mp2.mpg"});
    Merge([](TForm_Merge& d) {
        MergeRows(d, {0, 1});
        MergeRows(d, {0, 1});
        return mrOk;
    });
    // Double-clicking a merged item opens Edit1 over it with the item's name; Return commits and
    // hides it whether or not the name is accepted.
    const auto rename = [](TForm_Merge& d, int row, const char* name) {
        Select(d.ListBox2, {row});
        d.ListBox2ListBoxDblClick(d.ListBox2);
        EXPECT_TRUE(d.Edit1->isVisibleTo(&d));
        EXPECT_EQ(d.Edit1->text().toStdString(), d.Plan.Items[row].Name);
        d.Edit1->setText(name);
        d.Edit1KeyDown(d.Edit1, Qt::Key_Return);
        EXPECT_FALSE(d.Edit1->isVisibleTo(&d));
    };
    // Messages are queued in the order they must appear; the clash matches "merged item 2" to
    // "Merged Item 2", so names compare without regard to case.
    script->ExpectMessage("A merged item needs a name.", mrOk, TMsgKind::mtWarning);
    script->ExpectMessage("Another merged item is already named \"merged item 2\".", mrOk, TMsgKind::mtWarning);
    Merge([&](TForm_Merge& d) {
        rename(d, 0, "");
        rename(d, 0, "merged item 2");
        // Both refusals leave the old names in place.
        EXPECT_EQ(Texts(d.ListBox2), (V{"Merged Item 1", "Merged Item 2"}));
        rename(d, 0, "Holiday");
        EXPECT_EQ(Texts(d.ListBox2), (V{"Holiday", "Merged Item 2"}));
        // Merge stays usable: no empty name blocks it.
        return mrOk;
    });
    // Every queued message was shown.
    EXPECT_EQ(script->PendingMessages(), 0u);
    const TTree& g = Task(0);
    EXPECT_EQ(g.Caption, "Holiday");
    // After OK the new name reaches the caption, the source file and the output name.
    EXPECT_EQ(g.SourceFile, "Holiday");
    EXPECT_EQ(g.OutputName, "Holiday");
}

// Enter in the merged items renames the selected one and the dialog stays;
// with none selected Enter is the dialog's and presses OK.
TEST_F(MergeDialog, EnterInTheMergedItemsRenamesTheSelectedOneElsePressesOk)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4"});
    int result = -1;
    Merge([&](TForm_Merge& d) {
        MergeRows(d, {0, 1});
        d.ListBox2->setFocus();
        Select(d.ListBox2, {0});
        QTest::keyClick(d.ListBox2, Qt::Key_Return);
        EXPECT_TRUE(d.Edit1->isVisibleTo(&d));
        QTest::keyClick(d.Edit1, Qt::Key_Return);
        EXPECT_FALSE(d.Edit1->isVisibleTo(&d));
        EXPECT_EQ(d.ModalResult(), mrNone);
        // With no row selected, Return goes to the dialog's default button, OK, which sets the
        // result to mrOk.
        Select(d.ListBox2, {});
        QTest::keyClick(d.ListBox2, Qt::Key_Return);
        EXPECT_FALSE(d.Edit1->isVisibleTo(&d));
        result = d.ModalResult();
        // Returns mrNone when OK already set the result, letting the dialog close on it; any other
        // result becomes Cancel.
        return result == mrOk ? mrNone : mrCancel;
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(Task(0).Caption, "Merged Item 1");
}

TEST_F(MergeDialog, AFileTheProbeCannotReadIsRefusedWithAMessage)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4", "video_only.mp4"});
    // Task 1 now points at a file the probe rejects; the probe's own error text is the message the
    // dialog must show.
    Task(1).SourceFile = MediaPath("garbage.avi");
    TAVProbe& probe = form->Probe();
    ASSERT_FALSE(probe.LoadFile(MediaPath("garbage.avi")));
    const std::string reason = probe.LastErrMsg();
    // Closing leaves the shared probe with no file open before the dialog uses it.
    probe.CloseFile();
    ASSERT_FALSE(reason.empty());
    script->ExpectMessage(reason, mrOk, TMsgKind::mtError);
    Merge([](TForm_Merge& d) {
        // Merging all three keeps only the two readable files in the item; garbage.avi stays in
        // the first list.
        MergeRows(d, {0, 1, 2});
        EXPECT_EQ(d.Plan.Items.size(), 1u);
        EXPECT_EQ(Texts(d.ListBox3), (V{MediaPath("mpeg4_mp3.avi"), MediaPath("video_only.mp4")}));
        EXPECT_EQ(Texts(d.ListBox1), (V{MediaPath("garbage.avi")}));
        return mrOk;
    });
    EXPECT_EQ(script->PendingMessages(), 0u);
    // The refused task keeps its caption, h264_aac.mp4, since only its source path was changed.
    EXPECT_EQ(RootCaptions(), (V{"h264_aac.mp4", "Merged Item 1"}));
}

// Coming back to the dialog from another window activates it again: the
// buttons stay as the last click left them.
TEST_F(MergeDialog, TheButtonsStayAsTheyWereWhenTheDialogIsActivatedAgain)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4", "video_only.mp4"});
    Merge([](TForm_Merge& d) {
        EXPECT_TRUE(WaitUntilActive(d));
        MergeRows(d, {0, 1, 2});
        Select(d.ListBox3, {2});
        d.ListBox3ListBoxClick(d.ListBox3);
        d.Button_up->setFocus();
        // Up moves the bottom member to row 1, where both up and down apply.
        d.Button_up->click();
        EXPECT_TRUE(d.ListBox3->item(1)->isSelected());
        EXPECT_TRUE(d.Button_up->isEnabled());
        EXPECT_TRUE(d.button_down->isEnabled());
        CoverAndUncover(d);
        EXPECT_TRUE(WaitUntilActive(d));
        // After reactivation the buttons keep the state from the last click instead of being
        // reset.
        EXPECT_TRUE(d.Button_up->isEnabled());
        EXPECT_TRUE(d.button_down->isEnabled());
        EXPECT_TRUE(d.ZofButton2->isEnabled());
        return mrOk;
    });
}

// The first entry of a list, as the list shows it: the picture's opaque
// pixels at (5, 2) of the entry's area, the text's ink from (25, 3) on (a
// glyph's ink may stand a pixel or two inside its cell).
void ExpectFirstEntryDrawn(TSkinListBox* list, const QImage& picture)
{
    SCOPED_TRACE(list->objectName().toStdString());
    ASSERT_GT(list->count(), 0);
    ASSERT_FALSE(picture.isNull());
    // With no selection the entry is drawn on the plain background the comparisons expect.
    list->clearSelection();
    // Asking for the entry's place lays the list out before it is drawn.
    const QRect entry = list->visualItemRect(list->item(0));
    // Grabbed as RGB32 so pixel reads give plain colour values.
    const QImage shown = list->grab(list->viewport()->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    int opaque = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // Only fully opaque picture pixels are compared, since blended ones depend on the
            // background.
            if (qAlpha(p) != 255)
                continue;
            ++opaque;
            // Alpha is masked off on both sides, comparing colour alone.
            EXPECT_EQ(shown.pixel(entry.left() + 5 + x, entry.top() + 2 + y) & 0xFFFFFF, p & 0xFFFFFF)
                << x << "," << y;
        }
    // More than ten opaque pixels, so an empty or misplaced picture cannot pass.
    EXPECT_GT(opaque, 10);
    // The background is read at x 23, between the picture and the text, half-way down the entry.
    const QRgb background = shown.pixel(entry.left() + 23, entry.top() + entry.height() / 2);
    int inkLeft = INT_MAX, inkTop = INT_MAX;
    // Inside the entry's border (the focus frame) and the list's width.
    for (int y = entry.top() + 1; y < entry.bottom(); ++y)
        for (int x = entry.left() + 5 + picture.width(); x < std::min(entry.right(), shown.width()); ++x)
            if (shown.pixel(x, y) != background) {
                inkLeft = std::min(inkLeft, x - entry.left());
                inkTop = std::min(inkTop, y - entry.top());
            }
    const QFontMetrics metrics(list->font());
    EXPECT_GE(inkLeft, 25);
    EXPECT_LE(inkLeft, 27);
    EXPECT_GE(inkTop, 3);
    // The ink's top may fall below row 3 by up to ascent minus cap height plus one, the space
    // above capitals in the list's font.
    EXPECT_LE(inkTop, 3 + metrics.ascent() - metrics.capHeight() + 1);
}

TEST_F(MergeDialog, TheListsDrawTheirPictureAndTextAtTheirOffsets)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4", "mpeg2_mp2.mpg"});
    Merge([](TForm_Merge& d) {
        MergeRows(d, {0, 1});
        ExpectFirstEntryDrawn(d.ListBox1, ProgramListImage("ImageList1", 0));
        // The merged items list shows picture 2 of ImageList2; both file lists show picture 0 of
        // ImageList1.
        ExpectFirstEntryDrawn(d.ListBox2, ProgramListImage("ImageList2", 2));
        ExpectFirstEntryDrawn(d.ListBox3, ProgramListImage("ImageList1", 0));
        return mrCancel;
    });
}

TEST_F(MergeDialog, CancelLeavesTheTaskListUntouched)
{
    AddFiles({"mpeg4_mp3.avi", "h264_aac.mp4", "video_only.mp4"});
    Merge([](TForm_Merge& d) {
        MergeRows(d, {0, 1});
        return mrOk;
    });
    const V before = RootCaptions();
    const int32_t id = Task(0).TaskId;
    Merge([](TForm_Merge& d) {
        ClickItem(d, 0);
        d.button_splitClick(d.button_split);
        // A split and a new three-file merge both happen before Cancel, so Cancel must undo both.
        MergeRows(d, {0, 1, 2});
        return mrCancel;
    });
    EXPECT_EQ(RootCaptions(), before);
    // The group keeps its id and its members after Cancel.
    EXPECT_EQ(Task(0).TaskId, id);
    EXPECT_EQ(Captions(Root(1)), (V{"mpeg4_mp3.avi", "h264_aac.mp4"}));
}

}  // namespace
}  // namespace tessaro::test
