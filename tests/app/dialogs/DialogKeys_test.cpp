// Every dialog of the program opened as the main window opens it, for the
// selected task: Enter where the dialog opens with the focus presses its OK,
// Esc its Cancel; and the border buttons each window has.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "editing/clip/ClipDialog.h"
#include "editing/crop/CropDialog.h"
#include "editing/effect/EffectDialog.h"
#include "editing/merge/MergeDialog.h"
#include "forms/Form_About.h"
#include "forms/Form_Convert.h"
#include "forms/Form_Preferences.h"
#include "forms/Form_SavePro.h"
#include "forms/Form_Update.h"
#include "forms/Form_info.h"
#include "forms/Form_seting.h"
#include "support/window/WindowTest.h"

namespace tessaro::test {
namespace {

// The effect dialog reads the Old Film lines when it is created.
class DialogKeysTest : public WindowTest {
protected:
    DialogKeysTest() : WindowTest("dialog_keys", {.OldFilm = true}) {}
};

struct TDialogCase {
    const char* form;
    std::function<void(TForm1&)> open;
};

const std::vector<TDialogCase>& Dialogs()
{
    static const std::vector<TDialogCase> dialogs = {
        {"Form_seting", [](TForm1& w) { w.Button_setClick(w.Button_set); }},
        {"Form_SavePro", [](TForm1& w) { w.Saveprofileas1Click(nullptr); }},
        {"Form_effect", [](TForm1& w) { w.button_effectClick(w.button_effect); }},
        {"Form_crop", [](TForm1& w) { w.Button_CropClick(w.Button_Crop); }},
        {"Form_clip", [](TForm1& w) { w.button_clipClick(w.button_clip); }},
        {"Form_Merge", [](TForm1& w) { w.button_mergeClick(w.button_merge); }},
        {"Form_info", [](TForm1& w) { w.Information1Click(nullptr); }},
        {"Form_Preferences", [](TForm1& w) { w.N5671Click(nullptr); }},
        {"Form_About", [](TForm1& w) { w.About1Click(nullptr); }},
    };
    return dialogs;
}

// The key as a person presses it: to the control that has the focus once
// the dialog is the active window (the offscreen platform reports only a
// form's first activation: later, the control the form gives the focus to),
// which may pass it on to the dialog.
void Press(TForm& dialog, Qt::Key key)
{
    (void)QTest::qWaitForWindowActive(&dialog);
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != &dialog)
        focus = dialog.focusWidget();
    QTest::keyClick(focus ? focus : static_cast<QWidget*>(&dialog), key);
}

TEST_F(DialogKeysTest, EnterPressesOkAndEscCancel_InEveryDialog)
{
    AddFiles({"mpeg4_mp3.avi"});
    for (const TDialogCase& dialog : Dialogs()) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(dialog.form) + (key == Qt::Key_Return ? " Enter" : " Esc"));
            form->Tree1->SelectOnly(Root(0));
            int result = -1;
            script->OnModal(dialog.form, [&](TForm& f) {
                Press(f, key);
                result = f.ModalResult();
                return result == mrNone ? mrCancel : mrNone;
            });
            dialog.open(*form);
            EXPECT_EQ(result, key == Qt::Key_Return ? mrOk : mrCancel);
        }
    }
}

// No window but the main one minimises or maximises; a dialog without
// caption buttons has no close button either, and moves only by its title.
TEST_F(DialogKeysTest, EveryDialogHasTheBorderButtonsOfItsKind)
{
    const struct {
        const char* name;
        const QWidget* window;
        bool closes;
    } windows[] = {
        {"Form_seting", form->SettingsDialog(), false},  {"Form_SavePro", form->SaveProfileDialog(), false},
        {"Form_effect", Form_effect, false},              {"Form_crop", Form_crop, false},
        {"Form_info", Form_info, false},                  {"Form_clip", Form_clip, true},
        {"Form_Merge", Form_Merge, true},                 {"Form_Preferences", Form_Preferences, true},
        {"Form_About", Form_About, true},                 {"Form_Update", Form_Update, true},
        {"Form_Convert", Form_Convert, true},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.window, nullptr);
        const Qt::WindowFlags flags = w.window->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), w.closes);
        // Fixed in size, so that a window system offers no maximising either.
        EXPECT_EQ(w.window->minimumSize(), w.window->maximumSize());
    }
}

}  // namespace
}  // namespace tessaro::test
