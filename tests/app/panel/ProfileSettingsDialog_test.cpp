// The profile settings dialog on the headless main window: Esc, "Default"
// and "Cancel", and what they do to the task's state and the size combos.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>

#include "support/window/MainWindowFixture.h"
#include "rules/panel/PanelValues.h"
#include "forms/Form_SavePro.h"
#include "forms/Form_seting.h"
#include "support/CoveringWindow.h"
#include "support/TaskRecordText.h"

namespace tessaro::test {
namespace {

using ProfileSettingsDialogTest = MainWindowTest;

// Esc as a person presses it: to the focused control, which passes it on.
void PressEsc(QWidget* dialog)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == dialog ? focus : dialog, Qt::Key_Escape);
}

// A profile setting the task does not have, chosen in the dialog.
void ChangeAudioBitrate(TForm_seting& dialog)
{
    dialog.audio_quality1->setCurrentIndex(dialog.audio_quality1->currentIndex() == 0 ? 1 : 0);
}

TEST_F(ProfileSettingsDialogTest, EscRestoresWhatCancelRestores)
{
    AddFiles({"mpeg4_mp3.avi"});
    TTree& task = Task(0);
    const TTree original = task;
    Qt::WindowFlags flags;
    script->OnModal("Form_seting", [&](TForm& f) {
        auto& dialog = static_cast<TForm_seting&>(f);
        flags = dialog.windowFlags();
        ChangeAudioBitrate(dialog);
        dialog.Audio_Volume->SetText("50");
        dialog.AspectRatio->SetText("16:9");
        EXPECT_NE(task.AudioBitrate, original.AudioBitrate);
        PressEsc(&dialog);
        return mrNone;
    });
    form->Button_setClick(form->Button_set);
    EXPECT_EQ(task.AudioBitrate, original.AudioBitrate);
    EXPECT_EQ(task.Volume, original.Volume);
    EXPECT_EQ(task.AspectRatio, original.AspectRatio);
    EXPECT_EQ(task.EstimatedSize, original.EstimatedSize);
    EXPECT_EQ(form->audio_quality->Text(), AudioBitrateItemText(original.AudioBitrate));
    EXPECT_EQ(form->Audio_Volume->currentIndex(), 0);
    // No caption buttons: Esc and the dialog's own buttons end it.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
}

TEST_F(ProfileSettingsDialogTest, DefaultAndCancelMakeAChangedDoneTaskReady)
{
    struct Case {
        const char* name;
        // Runs inside the dialog.
        std::function<void(TForm_seting&)> action;
        const char* state;
    };
    const Case cases[] = {
        {"Default over changed settings",
         [](TForm_seting& d) { d.bsSkinButton1->click(); }, kStateReady},
        {"Default, then Cancel",
         [](TForm_seting& d) {
             d.bsSkinButton1->click();
             d.bsSkinButton2->click();
         },
         kStateReady},
        {"a change, then Cancel",
         [](TForm_seting& d) {
             ChangeAudioBitrate(d);
             d.bsSkinButton2->click();
         },
         kStateReady},
        {"Cancel of nothing", [](TForm_seting& d) { d.bsSkinButton2->click(); }, kStateDone},
    };
    AddFiles({"mpeg4_mp3.avi"});
    TTree& task = Task(0);
    const TFormat& profile = Profiles[task.ProfileIndex];
    for (const Case& c : cases) {
        // Converted with settings of its own.
        task.VideoBitrate = profile.VideoBitrate + 1000;
        task.State = kStateDone;
        script->OnModal("Form_seting", [&](TForm& f) {
            c.action(static_cast<TForm_seting&>(f));
            return mrOk;
        });
        form->Button_setClick(form->Button_set);
        EXPECT_EQ(task.State, c.state) << c.name;
        EXPECT_EQ(Column(Root(0), 5), c.state) << c.name;
    }

    // "Default" on a task that already has its profile's settings changes
    // nothing and leaves it done.
    script->OnModal("Form_seting", [](TForm& f) {
        static_cast<TForm_seting&>(f).bsSkinButton1->click();
        return mrOk;
    });
    form->Button_setClick(form->Button_set);
    task.State = kStateDone;
    form->Button_setClick(form->Button_set);
    EXPECT_EQ(task.State, kStateDone);
}

TEST_F(ProfileSettingsDialogTest, TheRefillLeavesASizeTheListLacksUnselected)
{
    AddFiles({"mpeg4_mp3.avi"});
    TTree& task = Task(0);
    TFormat& profile = Profiles[task.ProfileIndex];
    ASSERT_GT(SplitProfileList(profile.SizeList).size(), 1u);

    // "Default" with a profile size its own list lacks.
    profile.Width = 111;
    int dialogSize = 0;
    script->OnModal("Form_seting", [&](TForm& f) {
        auto& dialog = static_cast<TForm_seting&>(f);
        dialog.bsSkinButton1->click();
        dialogSize = dialog.Video_size1->currentIndex();
        return mrOk;
    });
    form->Button_setClick(form->Button_set);
    EXPECT_EQ(task.Width, 111);
    EXPECT_EQ(form->Video_size->currentIndex(), -1);
    EXPECT_EQ(dialogSize, -1);
    EXPECT_GT(form->Video_size->count(), 1);

    // "Cancel" back to such a size. The panel's own fill shows the last item.
    form->FillSettingsPanel(task, task.ProfileIndex);
    ASSERT_EQ(form->Video_size->currentIndex(), form->Video_size->count() - 1);
    script->OnModal("Form_seting", [&](TForm& f) {
        auto& dialog = static_cast<TForm_seting&>(f);
        EXPECT_EQ(dialog.Video_size1->currentIndex(), dialog.Video_size1->count() - 1);
        dialog.bsSkinButton2->click();
        dialogSize = dialog.Video_size1->currentIndex();
        return mrNone;
    });
    form->Button_setClick(form->Button_set);
    EXPECT_EQ(task.Width, 111);
    EXPECT_EQ(form->Video_size->currentIndex(), -1);
    EXPECT_EQ(dialogSize, -1);
}

// The save prompt is a window of its own: while it shows, the settings
// dialog is not active, and it is activated again when the prompt closes.
TEST_F(ProfileSettingsDialogTest, CancelAfterACancelledSavePromptRestoresTheTask)
{
    AddFiles({"mpeg4_mp3.avi"});
    TTree& task = Task(0);
    ASSERT_EQ(task.VideoBitrate, 1500000);
    const std::string before = TaskRecordText(task);
    const std::string columns = Column(Root(0), 3) + "|" + Column(Root(0), 4) + "|" + Column(Root(0), 5);
    int prompts = 0;
    script->OnModal("Form_SavePro", [&](TForm& prompt) {
        ++prompts;
        EXPECT_TRUE(WaitUntilActive(prompt));
        return mrCancel;
    });
    script->OnModal("Form_seting", [&](TForm& f) {
        auto& dialog = static_cast<TForm_seting&>(f);
        const int item = dialog.video_quality1->findText("2500 kbps");
        EXPECT_GE(item, 0);
        dialog.video_quality1->setCurrentIndex(item);
        EXPECT_EQ(task.VideoBitrate, 2500000);
        dialog.bsSkinButton3->click();  // "Save as"
        // The window manager gives the activation back to the dialog.
        dialog.activateWindow();
        EXPECT_TRUE(WaitUntilActive(dialog));
        dialog.bsSkinButton2->click();  // "Cancel"
        return mrNone;
    });
    form->Button_setClick(form->Button_set);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(TaskRecordText(task), before);
    EXPECT_EQ(Column(Root(0), 3) + "|" + Column(Root(0), 4) + "|" + Column(Root(0), 5), columns);
    EXPECT_EQ(form->video_quality->Text(), "1500 kbps");
}

}  // namespace
}  // namespace tessaro::test
