/*
 * Tests the preferences dialog against a Setup.ini in a scratch program folder that starts empty.
 * Each test builds a TForm_Preferences with Create and then changes its controls in one of two
 * ways: directly, or inside a TUiScript handler that runs while ShowModal is open. It then reads
 * the [Setup] keys back from disk. The after-done menu callback is recorded in menuChecks, so
 * tests can compare the sequence of indexes the dialog asked to check. The tests show that every
 * change is written at once, and that Cancel or Esc puts back the keys the dialog was opened or
 * activated with, except the snapshot counter.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "forms/Form_Preferences.h"
#include "platform/core/IniFile.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/UiScript.h"
#include "rules/preferences/SavedPreferences.h"
#include "support/CoveringWindow.h"
#include "support/ScratchProgramFolder.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty program folder: the dialog makes what it needs.
        programFolder_ = std::make_unique<test::TScratchProgramFolder>(
            "prefs", test::TProgramFolderParts{.Libraries = false, .Catalogue = false, .WorkFolders = false});
        // Tests join this path directly to names such as "Setup.ini" and "Snapshot", so it is used
        // as a prefix that already ends the folder.
        folder_ = programFolder_->Path();
    }
    void TearDown() override
    {
        // The form goes first, while the scratch program folder it was created over still exists.
        form.reset();
        programFolder_.reset();
    }

    void WriteSetup(const std::string& text)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before Create reads it. Binary mode keeps "\n" as written.
        std::ofstream(SetupPath(), std::ios::binary) << text;
    }
    std::string SetupPath() const { return folder_ + "Setup.ini"; }
    std::string ReadSetup() const
    {
        std::ifstream in(SetupPath(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Key(const std::string& key) const
    {
        // A new TIniFile each call reads the file as it is now. The "<absent>" default tells a
        // missing key apart from an empty value.
        return TIniFile(SetupPath()).ReadString("Setup", key, "<absent>");
    }
    void Create()
    {
        form = std::make_unique<TForm_Preferences>();
        // Each index the dialog asks the menu to check is appended in order. Tests compare the
        // first, the last or the whole sequence.
        form->CheckAfterDoneItem = [this](int index) { menuChecks.push_back(index); };
    }
    // The dialog becomes the active window again, as when a message shown
    // over it closes.
    void Activate()
    {
        // The dialog is shown first so it has a window. It then gets a deactivation before the
        // activation, so it sees a fresh activation even if it was already active.
        form->show();
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(form.get(), &deactivate);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(form.get(), &activate);
    }

    // A stored state that differs from every default.
    void WriteNonDefaults()
    {
        // Each value differs from the default seen on an empty folder. For example,
        // Snapshot_format 5 against 0, ThreadMode 1 against 3, Autoupdate 2 against 1, and Sound,
        // ClipMode and Update all 0 against on.
        WriteSetup("[Setup]\nSnapshot=/pictures\nSoundFile=/sounds/ding.wav\nSnapshot_count=41\n"
                   "Snapshot_format=5\nThreadMode=1\nSound=0\nClipMode=0\nUpdate=0\nAutoupdate=2\n");
    }

    std::string folder_;
    std::unique_ptr<TForm_Preferences> form;
    std::vector<int> menuChecks;
    // Modal handlers, prompt answers and expected messages are registered here with OnModal,
    // ExpectPrompt and ExpectMessage. Shell requests and messages shown are recorded here too.
    TUiScript script;

private:
    std::unique_ptr<test::TScratchProgramFolder> programFolder_;
};

TEST_F(PreferencesTest, WithoutSetupIniEveryControlShowsItsDefault)
{
    Create();
    EXPECT_EQ(form->windowTitle(), "Preferences");
    // With no stored value, both paths are built from the program folder.
    EXPECT_EQ(form->Edit2->text().toStdString(), folder_ + "Snapshot");
    EXPECT_EQ(form->Edit3->text().toStdString(), folder_ + "Complete.wav");
    EXPECT_EQ(form->Edit4->value(), 0);
    EXPECT_EQ(form->ComboBox2->currentText(), "JPEG (High Quality)");
    // The default thread mode is the fourth radio button, index 3.
    EXPECT_EQ(form->grpPriority->ItemIndex(), 3);
    EXPECT_TRUE(form->Sound_complete->isChecked());
    EXPECT_TRUE(form->Edit3->isEnabled());
    EXPECT_TRUE(form->ZofButton2->isEnabled());
    EXPECT_TRUE(form->Clip_1->isChecked());
    EXPECT_FALSE(form->Clip_2->isChecked());
    EXPECT_TRUE(form->update_check->isChecked());
    EXPECT_TRUE(form->ComboBox3->isEnabled());
    EXPECT_EQ(form->ComboBox3->currentText(), "Every Week");
    // The sound-file edit, its browse button and the update interval combo are enabled only
    // because their switches default to on.
    EXPECT_EQ(form->ComboBox1->currentText(), "No Action");
    // Reading writes nothing.
    EXPECT_FALSE(fs::exists(SetupPath()));
    // The browse buttons carry their pictures.
    EXPECT_FALSE(form->ZofButton1->icon().isNull());
    EXPECT_FALSE(form->ZofButton2->icon().isNull());
}

TEST_F(PreferencesTest, StoredValuesFillTheControls)
{
    WriteNonDefaults();
    Create();
    EXPECT_EQ(form->Edit2->text(), "/pictures");
    EXPECT_EQ(form->Edit3->text(), "/sounds/ding.wav");
    EXPECT_EQ(form->Edit4->value(), 41);
    EXPECT_EQ(form->ComboBox2->currentIndex(), 5);
    EXPECT_EQ(form->grpPriority->ItemIndex(), 1);
    EXPECT_FALSE(form->Sound_complete->isChecked());
    // Sound=0 disables the sound-file edit together with its browse button.
    EXPECT_FALSE(form->Edit3->isEnabled());
    EXPECT_FALSE(form->ZofButton2->isEnabled());
    EXPECT_FALSE(form->Clip_1->isChecked());
    EXPECT_TRUE(form->Clip_2->isChecked());
    EXPECT_FALSE(form->update_check->isChecked());
    // Update=0 disables the interval combo, yet it still shows the stored Autoupdate=2 as index 2.
    EXPECT_FALSE(form->ComboBox3->isEnabled());
    EXPECT_EQ(form->ComboBox3->currentIndex(), 2);
    EXPECT_EQ(form->ComboBox1->currentIndex(), 0);  // never stored
}

TEST_F(PreferencesTest, EachChangeWritesItsKeyAtOnce)
{
    Create();
    struct Case {
        const char* key;
        std::function<void(TForm_Preferences&)> change;
        const char* stored;
    };
    // The cases run in order on one dialog, so each starts where the last one left off. Sound goes
    // from its default on to "0". ClipMode is switched to "0" and back to "1". The last case
    // presses the Zero button after the counter was set to 7.
    const Case cases[] = {
        {"Snapshot_format", [](auto& f) { f.ComboBox2->setCurrentIndex(3); }, "3"},
        {"ThreadMode", [](auto& f) { f.grpPriority->Button(1)->click(); }, "1"},
        {"Sound", [](auto& f) { f.Sound_complete->click(); }, "0"},
        {"ClipMode", [](auto& f) { f.Clip_2->click(); }, "0"},
        {"ClipMode", [](auto& f) { f.Clip_1->click(); }, "1"},
        {"Update", [](auto& f) { f.update_check->click(); }, "0"},
        {"Autoupdate", [](auto& f) { f.ComboBox3->setCurrentIndex(0); }, "0"},
        {"Snapshot", [](auto& f) { f.Edit2->setText("/elsewhere"); }, "/elsewhere"},
        {"SoundFile", [](auto& f) { f.Edit3->setText("/a.wav"); }, "/a.wav"},
        {"Snapshot_count", [](auto& f) { f.Edit4->setValue(7); }, "7"},
        {"Snapshot_count", [](auto& f) { f.bsSkinButton1->click(); }, "0"},
    };
    for (const Case& c : cases) {
        c.change(*form);
        EXPECT_EQ(Key(c.key), c.stored) << c.key;
    }
    // After the table, Sound and Update are off, so the controls that depend on them are disabled.
    EXPECT_FALSE(form->Edit3->isEnabled());
    EXPECT_FALSE(form->ZofButton2->isEnabled());
    EXPECT_FALSE(form->ComboBox3->isEnabled());
    // The after-done choice is not stored.
    form->ComboBox1->setCurrentIndex(2);
    EXPECT_EQ(Key("ComboBox1"), "<absent>");
    TStringList keys;
    TIniFile(SetupPath()).ReadSection("Setup", keys);
    // Nine keys are stored, one for each distinct key in the table; nothing is stored for the
    // after-done combo.
    EXPECT_EQ(keys.Count(), 9);
}

TEST_F(PreferencesTest, CancelRestoresEveryKeyButTheCounter)
{
    WriteNonDefaults();
    Create();
    // The handler runs while ShowModal is open. Returning mrNone leaves the result to whatever
    // button it clicked.
    script.OnModal("Form_Preferences", [](TForm& f) {
        auto& p = static_cast<TForm_Preferences&>(f);
        p.ComboBox1->setCurrentIndex(5);
        p.grpPriority->Button(4)->click();
        p.Edit2->setText("/changed");
        p.ComboBox2->setCurrentIndex(1);
        p.Edit3->setText("/changed.wav");
        p.Sound_complete->click();
        p.Clip_1->click();
        p.update_check->click();
        p.ComboBox3->setCurrentIndex(0);
        p.bsSkinButton1->click();  // "Zero"
        p.button_cancel->click();
        return mrNone;
    });
    // Cancel closes the modal loop with mrCancel.
    EXPECT_EQ(form->ShowModal(), mrCancel);

    EXPECT_EQ(Key("Snapshot"), "/pictures");
    EXPECT_EQ(Key("SoundFile"), "/sounds/ding.wav");
    EXPECT_EQ(Key("Snapshot_format"), "5");
    EXPECT_EQ(Key("ThreadMode"), "1");
    EXPECT_EQ(Key("Sound"), "0");
    EXPECT_EQ(Key("ClipMode"), "0");
    EXPECT_EQ(Key("Update"), "0");
    EXPECT_EQ(Key("Autoupdate"), "2");
    // The counter stays at the "0" the Zero button wrote rather than going back to 41.
    EXPECT_EQ(Key("Snapshot_count"), "0");
    EXPECT_EQ(form->Edit4->value(), 0);
    EXPECT_TRUE(form->Clip_2->isChecked());
    EXPECT_FALSE(form->Sound_complete->isChecked());
    EXPECT_FALSE(form->Edit3->isEnabled());
    EXPECT_FALSE(form->ComboBox3->isEnabled());
    // The menu followed the combo there and back.
    ASSERT_FALSE(menuChecks.empty());
    // The handler's choice of 5 checked the menu first. Cancel's reset of the combo to 0 checked
    // it last.
    EXPECT_EQ(menuChecks.front(), 5);
    EXPECT_EQ(menuChecks.back(), 0);
    EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
}

TEST_F(PreferencesTest, EscRestoresLikeCancel_TheCloseButtonKeepsTheChanges)
{
    WriteNonDefaults();
    Create();
    const auto change = [](TForm_Preferences& p) {
        p.ComboBox1->setCurrentIndex(5);
        p.grpPriority->Button(4)->click();
        p.Clip_1->click();
        p.Sound_complete->click();
        p.Edit2->setText("/changed");
    };
    script.OnModal("Form_Preferences", [&](TForm& f) {
        change(static_cast<TForm_Preferences&>(f));
        // Esc as a person presses it: to the focused control, which passes it on.
        QWidget* focus = QApplication::focusWidget();
        // Esc goes to the focused widget when it belongs to the dialog, and otherwise to the
        // dialog itself.
        QTest::keyClick(focus && focus->window() == &f ? focus : &f, Qt::Key_Escape);
        return mrNone;
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(Key("ThreadMode"), "1");
    EXPECT_EQ(Key("ClipMode"), "0");
    EXPECT_EQ(Key("Sound"), "0");
    EXPECT_EQ(Key("Snapshot"), "/pictures");
    EXPECT_TRUE(form->Clip_2->isChecked());
    EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(menuChecks.back(), 0);

    // The close button closes with Cancel's result; what was written stays.
    script.OnModal("Form_Preferences", [&](TForm& f) {
        change(static_cast<TForm_Preferences&>(f));
        f.close();
        return mrNone;
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    // ThreadMode is "4" because the handler clicked radio button 4.
    EXPECT_EQ(Key("ThreadMode"), "4");
    EXPECT_EQ(Key("ClipMode"), "1");
    EXPECT_EQ(Key("Snapshot"), "/changed");
}

TEST_F(PreferencesTest, CancelBringsTheClipModeBack)
{
    struct Case {
        const char* stored;
        bool chooseSpeed;
    };
    // For each case, stored "1" has Clip_1 checked and the click moves to Clip_2; stored "0" does
    // the opposite. Cancel must restore the stored value and the matching radio button.
    for (const Case& c : {Case{"1", true}, Case{"0", false}}) {
        WriteSetup(std::string("[Setup]\nClipMode=") + c.stored + "\n");
        // A new Create replaces the previous iteration's dialog.
        Create();
        // Cancel restores what this activation saw, so it comes before the change.
        Activate();
        (c.chooseSpeed ? form->Clip_2 : form->Clip_1)->click();
        EXPECT_NE(Key("ClipMode"), c.stored);
        form->button_cancel->click();
        EXPECT_EQ(Key("ClipMode"), c.stored);
        EXPECT_EQ(form->Clip_1->isChecked(), c.chooseSpeed);
        EXPECT_EQ(form->Clip_2->isChecked(), !c.chooseSpeed);
    }
}

TEST_F(PreferencesTest, DefaultRestoresTheDefaultsAndLeavesTheCounter)
{
    WriteNonDefaults();
    Create();
    // The after-done choice is made before the activation, so Cancel later brings back 4.
    form->ComboBox1->setCurrentIndex(4);
    Activate();
    // Default rewrites every stored key except Snapshot_count, and returns the after-done combo to
    // "No Action".
    form->DefaultButton->click();
    EXPECT_EQ(Key("Snapshot"), folder_ + "Snapshot");
    EXPECT_EQ(Key("SoundFile"), folder_ + "Complete.wav");
    EXPECT_EQ(Key("Snapshot_format"), "0");
    EXPECT_EQ(Key("ThreadMode"), "3");
    EXPECT_EQ(Key("Sound"), "1");
    EXPECT_EQ(Key("ClipMode"), "1");
    EXPECT_EQ(Key("Update"), "1");
    EXPECT_EQ(Key("Autoupdate"), "1");
    EXPECT_EQ(Key("Snapshot_count"), "41");
    EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(menuChecks.back(), 0);
    EXPECT_TRUE(form->Edit3->isEnabled());
    EXPECT_TRUE(form->ComboBox3->isEnabled());

    // Cancel then brings back what the activation saw.
    form->button_cancel->click();
    EXPECT_EQ(Key("Snapshot"), "/pictures");
    EXPECT_EQ(Key("ThreadMode"), "1");
    EXPECT_EQ(Key("Sound"), "0");
    EXPECT_EQ(Key("ClipMode"), "0");
    EXPECT_EQ(Key("Autoupdate"), "2");
    EXPECT_EQ(Key("Snapshot_count"), "41");
    // The menu is checked again with the activation's choice of 4.
    EXPECT_EQ(menuChecks.back(), 4);
}

TEST_F(PreferencesTest, DefaultWritesCombosAndCheckBoxesEvenWhenUnchanged)
{
    Create();
    // With nothing stored and nothing changed, Default still writes these four keys, in this
    // order, and checks the menu once with 0.
    form->DefaultButton->click();
    // Combos and check boxes run their handlers whenever they are set; edits
    // and radio buttons only when they change.
    TStringList keys;
    TIniFile(SetupPath()).ReadSection("Setup", keys);
    EXPECT_EQ(keys.Text(), "Snapshot_format\nSound\nUpdate\nAutoupdate\n");
    EXPECT_EQ(menuChecks, std::vector<int>{0});
}

TEST_F(PreferencesTest, CancelAfterAPromptRestoresWhatTheDialogOpenedWith)
{
    struct Case {
        const char* name;
        TPromptKind kind;
        std::vector<std::string> answer;
        TSkinButton* TForm_Preferences::*browse;
    };
    // Both browse buttons are covered, each with a prompt that is cancelled and one that is
    // answered.
    const Case cases[] = {
        {"snapshot folder, cancelled", TPromptKind::pkFolder, {}, &TForm_Preferences::ZofButton1},
        {"snapshot folder, chosen", TPromptKind::pkFolder, {"/chosen"}, &TForm_Preferences::ZofButton1},
        {"sound file, cancelled", TPromptKind::pkOpenFile, {}, &TForm_Preferences::ZofButton2},
        {"sound file, chosen", TPromptKind::pkOpenFile, {"/chosen.wav"}, &TForm_Preferences::ZofButton2},
    };
    for (const Case& c : cases) {
        // Sound=1 keeps the sound-file browse button usable for its cases.
        WriteSetup("[Setup]\nSnapshot=/pictures\nSoundFile=/sounds/ding.wav\nSnapshot_count=41\n"
                   "Snapshot_format=0\nThreadMode=1\nSound=1\nClipMode=1\nUpdate=1\nAutoupdate=2\n");
        // The exact bytes are kept so the check after Cancel covers every key, including ones the
        // handler never touched.
        const std::string before = ReadSetup();
        Create();
        // Earlier iterations left their entries behind; clearing makes back() belong to this one.
        menuChecks.clear();
        // The prompt's window takes the activation and gives it back.
        test::TCoveringDialogs covering(*form);
        script.OnModal("Form_Preferences", [&](TForm& f) {
            auto& p = static_cast<TForm_Preferences&>(f);
            p.ComboBox2->setCurrentIndex(5);  // PNG
            p.grpPriority->Button(4)->click();
            p.Clip_2->click();
            p.ComboBox3->setCurrentIndex(0);
            p.ComboBox1->setCurrentIndex(5);
            script.ExpectPrompt(c.kind, c.answer);
            (p.*c.browse)->click();
            EXPECT_TRUE(test::WaitUntilActive(p)) << c.name;
            // Off, the sound file's browse button could not be used.
            p.Sound_complete->click();
            // A change made after the prompt still writes at once. The format set before the
            // prompt is still stored as 5.
            EXPECT_EQ(Key("Snapshot_format"), "5") << c.name;
            p.button_cancel->click();
            return mrNone;
        });
        EXPECT_EQ(form->ShowModal(), mrCancel) << c.name;
        // Cancel restores the state from the opening of ShowModal, not from the activation the
        // prompt gave back.
        EXPECT_EQ(ReadSetup(), before) << c.name;
        EXPECT_EQ(form->ComboBox2->currentText(), "JPEG (High Quality)") << c.name;
        EXPECT_EQ(form->grpPriority->ItemIndex(), 1) << c.name;
        EXPECT_TRUE(form->Sound_complete->isChecked()) << c.name;
        EXPECT_TRUE(form->Clip_1->isChecked()) << c.name;
        EXPECT_EQ(form->ComboBox3->currentIndex(), 2) << c.name;
        EXPECT_EQ(form->ComboBox1->currentIndex(), 0) << c.name;
        EXPECT_EQ(form->Edit2->text(), "/pictures") << c.name;
        EXPECT_EQ(form->Edit3->text(), "/sounds/ding.wav") << c.name;
        ASSERT_FALSE(menuChecks.empty()) << c.name;
        EXPECT_EQ(menuChecks.back(), 0) << c.name;
    }
}

TEST_F(PreferencesTest, EachShowingTakesItsOwnSnapshot)
{
    Create();
    script.OnModal("Form_Preferences", [](TForm& f) {
        // OK keeps ThreadMode 0 as the new starting point for the next showing.
        static_cast<TForm_Preferences&>(f).grpPriority->Button(0)->click();
        return mrOk;
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    // The next showing's Cancel goes back to what OK kept.
    script.OnModal("Form_Preferences", [](TForm& f) {
        auto& p = static_cast<TForm_Preferences&>(f);
        p.grpPriority->Button(5)->click();
        p.button_cancel->click();
        return mrNone;
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    // Cancel returns to the 0 that OK kept, not to the default 3. SavedPreferences agrees with the
    // file.
    EXPECT_EQ(Key("ThreadMode"), "0");
    EXPECT_EQ(SavedPreferences.ThreadMode, 0);
}

TEST_F(PreferencesTest, ChoosingAnAfterDoneActionChecksTheMenuItem)
{
    Create();
    for (int index : {5, 1, 3})
        form->ComboBox1->setCurrentIndex(index);
    // An index of -1 clears the selection and adds no entry to menuChecks.
    form->ComboBox1->setCurrentIndex(-1);  // no item: nothing to check
    EXPECT_EQ(menuChecks, (std::vector<int>{5, 1, 3}));
    EXPECT_EQ(form->ComboBox1->itemText(5), "Shut Down");
    // The next start shows "No Action" again.
    Create();
    EXPECT_EQ(form->ComboBox1->currentText(), "No Action");
}

TEST_F(PreferencesTest, BrowseButtonsFillTheEditsThatWriteTheKeys)
{
    Create();
    script.ExpectPrompt(TPromptKind::pkFolder, {"/chosen/folder"});
    form->ZofButton1->click();
    ASSERT_EQ(script.Prompts().size(), 1u);
    // The folder prompt starts in the current snapshot folder, here the default one under the
    // program folder.
    EXPECT_EQ(script.Prompts()[0].InitialDir, folder_ + "Snapshot");
    EXPECT_EQ(Key("Snapshot"), "/chosen/folder");

    script.ExpectPrompt(TPromptKind::pkOpenFile, {"/chosen/done.wav"});
    form->ZofButton2->click();
    ASSERT_EQ(script.Prompts().size(), 2u);
    EXPECT_EQ(script.Prompts()[1].Filter, "Wave File *.wav|*.wav");
    EXPECT_EQ(Key("SoundFile"), "/chosen/done.wav");

    // Cancelled prompts change nothing.
    script.ExpectPrompt(TPromptKind::pkFolder, {});
    form->ZofButton1->click();
    script.ExpectPrompt(TPromptKind::pkOpenFile, {});
    form->ZofButton2->click();
    EXPECT_EQ(form->Edit2->text(), "/chosen/folder");
    EXPECT_EQ(form->Edit3->text(), "/chosen/done.wav");
}

TEST_F(PreferencesTest, ChoicesReadWhatTheControlsShow)
{
    // Every number and text differs from the others and from its default,
    // so a field read from the wrong control shows.
    WriteNonDefaults();
    Create();
    form->ComboBox1->setCurrentIndex(4);
    // Choices reads the controls rather than the file, so the unstored after-done choice of 4
    // shows too.
    const tsave shown = form->Choices();
    EXPECT_EQ(shown.AfterDone, 4);
    EXPECT_EQ(shown.ThreadMode, 1);
    EXPECT_EQ(shown.Snapshot, "/pictures");
    EXPECT_EQ(shown.SnapshotFormat, 5);
    EXPECT_EQ(shown.SoundFile, "/sounds/ding.wav");
    EXPECT_EQ(shown.Autoupdate, 2);
    EXPECT_EQ(form->SnapshotNumber(), 41);

    // One switch on at a time tells the three apart.
    struct Case {
        bool sound, accuracy, update;
    };
    // Each case turns on exactly one switch. ClipMode is true when Clip_1 is checked, so it is set
    // through the matching radio button.
    for (const Case& c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
        form->Sound_complete->setChecked(c.sound);
        (c.accuracy ? form->Clip_1 : form->Clip_2)->setChecked(true);
        form->update_check->setChecked(c.update);
        const tsave switches = form->Choices();
        EXPECT_EQ(switches.Sound, c.sound);
        EXPECT_EQ(switches.ClipMode, c.accuracy);
        EXPECT_EQ(switches.Update, c.update);
    }
}

TEST_F(PreferencesTest, TheCounterTheAfterDoneChoiceAndUpdateNowActAsTheControlsDo)
{
    Create();
    // Setting the counter through the form writes the key, just as the spin box does.
    form->SetSnapshotNumber(12);
    EXPECT_EQ(form->Edit4->value(), 12);
    EXPECT_EQ(Key("Snapshot_count"), "12");
    EXPECT_EQ(form->SnapshotNumber(), 12);

    // The after-done choice checks the menu item and is not stored.
    form->ChooseAfterDone(3);
    EXPECT_EQ(form->ComboBox1->currentIndex(), 3);
    EXPECT_EQ(menuChecks, std::vector<int>{3});
    EXPECT_EQ(form->Choices().AfterDone, 3);
    TStringList keys;
    TIniFile(SetupPath()).ReadSection("Setup", keys);
    // Only Snapshot_count is in the file, so ChooseAfterDone wrote nothing.
    EXPECT_EQ(keys.Text(), "Snapshot_count\n");

    // "Update Now" runs the button's handler; what it raises is reported, not thrown.
    std::vector<QObject*> senders;
    // A handler that throws stands in for a failing check. CheckForUpdatesNow must pass Button_now
    // as the sender.
    form->Button_now->OnClick = [&senders](QObject* sender) {
        senders.push_back(sender);
        throw std::runtime_error("no network");
    };
    // The exception text is shown with a full stop added, so "no network" becomes "no network.".
    script.ExpectMessage("no network.");
    form->CheckForUpdatesNow();
    EXPECT_EQ(senders, std::vector<QObject*>{form->Button_now});
    // No expected message is left, so exactly that message was shown.
    EXPECT_EQ(script.PendingMessages(), 0u);
}

TEST_F(PreferencesTest, OpenShowsTheSnapshotFolder)
{
    Create();
    // The Open button asks the shell to open the snapshot folder and shows no message.
    form->bsSkinButton4->click();
    ASSERT_EQ(script.ShellRequests().size(), 1u);
    EXPECT_EQ(script.ShellRequests()[0].Action, TShellAction::saOpen);
    EXPECT_EQ(script.ShellRequests()[0].Target, folder_ + "Snapshot");
    EXPECT_TRUE(script.Messages().empty());
}

}  // namespace
}  // namespace tessaro
