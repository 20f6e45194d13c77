/*
 * Drives the main window through whole program starts inside a scratch program folder, with the
 * preferences dialog created alongside it as a global. The fixture injects the current day and
 * replaces the dialog's check-now handler with a counter, so each test can read how many update
 * checks ran and what day count Setup.ini holds. A TUiScript records shell requests, prompts and
 * messages instead of showing them, and tests queue answers on it before acting. Other tests cover
 * closing, tray and taskbar restores, the menus and failed starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QShowEvent>
#include <QSpontaneKeyEvent>

#include "app/Form1.h"
#include "app/profiles/ProfileCommands.h"
#include "rules/profiles/Profiles.h"
#include "app/startup/SettingsFileNotice.h"
#include "rules/tasks/MergeLists.h"
#include "rules/tasks/TaskGlobals.h"
#include "editing/effects/OldFilmLines.h"
#include "media/converter/FFConverter.h"
#include "forms/Form_Preferences.h"
#include "media/player/FFPlayer.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Application.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/UiScript.h"
#include "rules/shell/MakerSite.h"
#include "support/ScratchProgramFolder.h"
#include "support/TestMedia.h"
#include "support/UnreadableIniFile.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// A program folder of its own with the real libraries and catalogue; the main
// window and the preferences dialog created in start-up order.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        programFolder = std::make_unique<test::TScratchProgramFolder>("shell");
        folder = programFolder->Path();
        ClearProfiles();
    }
    void TearDown() override
    {
        // Form_Preferences is a global, so it is deleted and set to null here to leave no dangling
        // pointer for the next test; the application-terminated flag is reset last because a
        // failed start sets it.
        delete Form_Preferences;
        Form_Preferences = nullptr;
        form.reset();
        ClearProfiles();
        programFolder.reset();
        ResetApplicationTerminated();
    }

    void Create()
    {
        form = std::make_unique<TForm1>();
        Form_Preferences = new TForm_Preferences;
        // Replaces the real check with a counter, so checks tells how many update checks the
        // starts ran.
        Form_Preferences->Button_now->OnClick = [this](QObject* sender) {
            EXPECT_EQ(sender, Form_Preferences->Button_now);
            ++checks;
        };
        // The lambda reads today only when it is called, so later assignments to today change the
        // day the form sees.
        form->Today = [this] { return today; };
    }
    // A start of the program on Day: its main window shows for the first time
    // (a new one after the first start; the preferences stay as set).
    void ShowOn(const std::string& day)
    {
        today = day;
        if (started) {
            form.reset();
            // A new TForm1 has its own Today, so the injected day must be set again on each
            // recreated window.
            form = std::make_unique<TForm1>();
            form->Today = [this] { return today; };
        }
        started = true;
        form->show();
    }
    // A fresh TIniFile for each read sees the file as last written; the defaults "none" and -1
    // tell a missing key from a stored one.
    TIniFile Setup() const { return TIniFile(folder + "Setup.ini"); }
    std::string Date() const { return Setup().ReadString("Setup", "Date", "none"); }
    int Count() const { return Setup().ReadInteger("Setup", "Date_count", -1); }

    std::unique_ptr<test::TScratchProgramFolder> programFolder;
    std::string folder;
    std::string today = "2026-12-16";
    int checks = 0;
    bool started = false;
    TUiScript script;
    std::unique_ptr<TForm1> form;
};

TEST_F(ShellTest, FirstStartWithoutSetupIni_CountsTheDayAndChecksEveryDay)
{
    Create();
    ASSERT_TRUE(form->Created());
    EXPECT_EQ(form->video_name1->text().toStdString(), folder + "Output");
    EXPECT_EQ(form->MAIN_LOGO->pos(), QPoint(299, 23));
    EXPECT_EQ(form->Label_folder->text(), "Output Folder:");
    EXPECT_EQ(SharedProbe, &form->Probe());
    EXPECT_EQ(NextTaskId, 0);
    EXPECT_TRUE(OldFilmLines && MergeGroupRecords);
    EXPECT_GT(Profiles.size(), 0u);

    Form_Preferences->ComboBox3->setCurrentIndex(0);  // "Every Day"
    ShowOn("2026-12-16");
    EXPECT_EQ(Date(), "2026-12-16");
    EXPECT_EQ(Count(), 0);  // reached 1 at once and went back to 0
    EXPECT_EQ(checks, 1);

    // A second start on the same day: nothing counted, no check.
    ShowOn("2026-12-16");
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(checks, 1);

    // With the automatic check off the count still goes back to 0.
    Form_Preferences->update_check->setChecked(false);
    ShowOn("2026-12-17");
    EXPECT_EQ(Date(), "2026-12-17");
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(checks, 1);
}

TEST_F(ShellTest, EveryWeek_ChecksOnTheSeventhDistinctDay)
{
    Create();
    Form_Preferences->ComboBox3->setCurrentIndex(1);  // "Every Week"
    const char* days[] = {"2026-12-01", "2026-12-09", "2027-01-05", "2027-02-28",
                          "2027-03-01", "2027-06-30", "2028-01-01"};
    // The dates are irregular and far apart: the count rises by one per distinct date, not per
    // calendar week, so the seventh date, 2028-01-01, reaches 7, runs the check and resets to 0,
    // while the sixth leaves 6.
    int day = 0;
    for (const char* d : days) {
        ShowOn(d);
        ShowOn(d);  // twice the same day counts once
        ++day;
        EXPECT_EQ(Count(), day == 7 ? 0 : day) << d;
        EXPECT_EQ(checks, day == 7 ? 1 : 0) << d;
    }
}

TEST_F(ShellTest, RestoreFromTheTaskbar_NeitherCountsNorCentres)
{
    Create();
    Form_Preferences->ComboBox3->setCurrentIndex(2);  // "Every Month"
    ShowOn("2026-12-16");
    // Under Every Month the first day only counts to 1, which gives the restore below a non-zero
    // count to keep.
    EXPECT_EQ(Count(), 1);
    form->move(3, 4);
    today = "2026-12-17";
    QShowEvent restore;
    // Marking the event spontaneous makes it look like a restore by the window system rather than
    // the program's own first show.
    QSpontaneKeyEvent::setSpontaneous(&restore);
    QCoreApplication::instance()->notify(form.get(), &restore);  // sendEvent would clear the flag
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Date(), "2026-12-16");
    EXPECT_EQ(form->pos(), QPoint(3, 4));
}

TEST_F(ShellTest, RestoreFromTheTray_KeepsThePlaceTheDayCountAndTheSchedule)
{
    Create();
    Form_Preferences->ComboBox3->setCurrentIndex(0);  // "Every Day": any new day would check at once
    ShowOn("2026-12-16");
    ASSERT_EQ(checks, 1);
    // With a tray reported as available, SendToTray can hide the window, as the assertion below
    // requires.
    form->SystemTrayAvailable = [] { return true; };
    form->move(3, 4);
    today = "2026-12-17";
    const struct {
        const char* way;
        std::function<void(TForm1&)> restore;
    } ways[] = {
        {"Open Window", [](TForm1& f) { f.OpenWindow1Click(f.OpenWindow1); }},
        {"double click", [](TForm1& f) { f.TrayIcon1DblClick(f.TrayIcon1); }},
        {"second start", [](TForm1& f) { f.BringForward(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        form->SendToTray();
        ASSERT_FALSE(form->isVisible());
        w.restore(*form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->InTray());
        EXPECT_EQ(form->pos(), QPoint(3, 4));
        // Each restore comes on a new day under Every Day, yet the stored date, the count and the
        // checks stay unchanged, so none of the three ways counts as a start.
        EXPECT_EQ(Date(), "2026-12-16");
        EXPECT_EQ(Count(), 0);
        EXPECT_EQ(checks, 1);
    }
}

TEST_F(ShellTest, CloseWithoutABatch_OnlySilencesThePlayer)
{
    Create();
    form->show();
    // Tag -1 marks that no batch has run; the exit below leaves the shared probe in place.
    ASSERT_EQ(form->FFConverter->Tag, -1);
    form->Exit1Click(form->Exit1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->FFPlayer->AudioVolume.load(), 0);
    EXPECT_EQ(SharedProbe, &form->Probe());  // not freed
}

TEST_F(ShellTest, CloseAfterABatch_StopsTheEngineAndFreesTheProbe)
{
    Create();
    form->show();
    // Tag 0 and a set OnProgress stand for a batch that has run, which close must undo: Tag goes
    // back to -1, the handler is cleared and the shared probe is freed.
    form->FFConverter->Tag = 0;
    form->FFConverter->OnProgress = [](auto&&...) {};
    form->close();
    EXPECT_EQ(form->FFConverter->Tag, -1);
    EXPECT_FALSE(form->FFConverter->OnProgress);
    EXPECT_EQ(SharedProbe, nullptr);
    EXPECT_EQ(form->FFPlayer->AudioVolume.load(), 0);
}

TEST_F(ShellTest, Destroy_FreesTheLists)
{
    Create();
    // One record makes the list non-empty, so destruction frees a list with contents; both globals
    // are null afterwards.
    MergeGroupRecords->emplace_back();
    form.reset();
    EXPECT_FALSE(OldFilmLines || MergeGroupRecords);
}

TEST_F(ShellTest, SecondStart_BringsTheWindowBackFromTheTaskbarOrTheTray)
{
    Create();
    form->show();
    form->showMinimized();
    ASSERT_TRUE(form->isMinimized());
    form->BringForward();
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->isVisible());
    // BringForward must show a hidden window as well as restore a minimized one.
    form->hide();  // sent to the tray
    form->BringForward();
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ShellTest, Open_ShowsTheLastOutputFileOrOpensTheFolder)
{
    Create();
    const std::string output = folder + "Output";
    form->bsSkinButton1Click(form->bsSkinButton1);  // no conversion yet
    const std::string file = folder + "converted.mp4";
    std::ofstream(file) << "x";
    form->LastOutputFile = file;
    form->bsSkinButton1Click(form->bsSkinButton1);
    fs::remove(file);  // the output was deleted since
    form->bsSkinButton1Click(form->bsSkinButton1);
    // The three clicks give three requests in order: the output folder while no file is known, the
    // file itself while it exists, and the folder again once it is gone.
    const auto& r = script.ShellRequests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].Action, TShellAction::saOpen);
    EXPECT_EQ(r[0].Target, output);
    EXPECT_EQ(r[1].Action, TShellAction::saShowFile);
    EXPECT_EQ(r[1].Target, file);
    EXPECT_EQ(r[2].Action, TShellAction::saOpen);
    EXPECT_EQ(r[2].Target, output);
}

TEST_F(ShellTest, OutputFolderButton_WritesOnlyAConfirmedFolder)
{
    Create();
    // An empty answer to the folder prompt stands for a cancel: the text stays, OutputDir is not
    // written, and the prompt opened at the current output folder.
    script.ExpectPrompt(TPromptKind::pkFolder, {});
    form->ZofButton5Click(form->ZofButton5);
    EXPECT_EQ(form->video_name1->text().toStdString(), folder + "Output");
    EXPECT_EQ(Setup().ReadString("Setup", "OutputDir", "none"), "none");
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].InitialDir, folder + "Output");

    script.ExpectPrompt(TPromptKind::pkFolder, {"/srv/videos"});
    form->ZofButton5Click(form->ZofButton5);
    EXPECT_EQ(form->video_name1->text().toStdString(), "/srv/videos");
    EXPECT_EQ(Setup().ReadString("Setup", "OutputDir", "none"), "/srv/videos");
    // The next start shows it.
    form.reset();
    form = std::make_unique<TForm1>();
    EXPECT_EQ(form->video_name1->text().toStdString(), "/srv/videos");
}

TEST_F(ShellTest, HelpMenu_OpensTheMakersPagesMailAndHelp)
{
    Create();
    // There are five actions but only four are triggered; the requests come back in trigger order,
    // so r[0] to r[3] match the four menu items.
    EXPECT_EQ(form->Help1->actions().size(), 5);
    form->HomePage1->trigger();
    form->ProductPage1->trigger();
    form->Help2->trigger();
    form->Email1->trigger();
    const auto& r = script.ShellRequests();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].Target, MakerSite().HomePage);
    EXPECT_EQ(r[1].Target, MakerSite().ProductPage);
    EXPECT_EQ(r[2].Target, folder + "Help.html");
    EXPECT_EQ(r[3].Target, MakerSite().SupportMail);
    EXPECT_EQ(r[1].Target.substr(r[1].Target.size() - 9), "/tessaro/");
    EXPECT_EQ(r[3].Target.rfind("MAILTO:", 0), 0u);
    for (const auto& request : r)
        EXPECT_EQ(request.Action, TShellAction::saOpen);
}

TEST_F(ShellTest, PreferencesMenu_ShowsThePreferencesModally)
{
    Create();
    int shown = 0;
    // The modal handler is keyed by the dialog's object name and returns mrCancel, so the dialog
    // is counted without waiting on a user.
    script.OnModal(Form_Preferences->objectName().toStdString(), [&](TForm&) {
        ++shown;
        return mrCancel;
    });
    form->N5671->trigger();
    EXPECT_EQ(shown, 1);
}

TEST_F(ShellTest, FormatDatMissing_WarnsAndEndsTheStart)
{
    // The file is removed before any window exists, so the constructor meets its absence; the
    // warning is queued first for the same reason.
    fs::remove(folder + "format.dat");
    script.ExpectMessage(kRequiredFilesMissingText, mrOk, TMsgKind::mtWarning);
    form = std::make_unique<TForm1>();
    EXPECT_FALSE(form->Created());
    EXPECT_TRUE(ApplicationTerminated());
}

TEST_F(ShellTest, SetupIniWriteFails_IsReportedAndTheWindowGoesOn)
{
    Create();
    Form_Preferences->ComboBox3->setCurrentIndex(0);
    fs::remove(folder + "Setup.ini");
    // A directory under the file's name makes the write fail, so the message is queued before the
    // show that triggers it.
    fs::create_directory(folder + "Setup.ini");  // no file can be written there
    script.ExpectMessage("Unable to write to " + folder + "Setup.ini.");
    ShowOn("2026-12-16");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(checks, 0);  // the handler stopped at the write
    // The window still works.
    form->Help2->trigger();
    EXPECT_EQ(script.ShellRequests().size(), 1u);
}

TEST_F(ShellTest, UnreadableSetupAndUserIni_AStartAndExitLeaveThemByteForByte)
{
    const std::string setupText =
        "[Setup]\nOutputDir=/home/me/Videos\nDate=2026-12-01\nDate_count=3\nSnapshot=/home/me/Pictures\n"
        "ThreadMode=2\nSound=0\n\n[ProFiles]\nDefault=12\n";
    const std::string userText = "[Save_1]\nIndex=0\nName=mine\ncategoryid=13\n";
    std::ofstream(folder + "Setup.ini", std::ios::binary) << setupText;
    std::ofstream(folder + "User.ini", std::ios::binary) << userText;
    auto contents = [this](const std::string& name) {
        std::ifstream in(folder + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    BindSettingsFileNotice();
    {
        // While this object lives, both files fail to read with EACCES; its scope ends before the
        // contents are compared.
        test::TUnreadableIniFile unreadable({folder + "Setup.ini", folder + "User.ini"}, EACCES, false);
        // Told once each, as the start meets them.
        script.ExpectMessage(UnreadableSettingsFileText(folder + "Setup.ini", EACCES), mrOk, TMsgKind::mtWarning);
        script.ExpectMessage(UnreadableSettingsFileText(folder + "User.ini", EACCES), mrOk, TMsgKind::mtWarning);
        Create();
        ASSERT_TRUE(form->Created());
        // The defaults, not the stored values.
        EXPECT_EQ(form->video_name1->text().toStdString(), folder + "Output");
        EXPECT_EQ(Form_Preferences->grpPriority->ItemIndex(), 3);
        ShowOn("2026-12-16");  // the day count
        // The day count, a changed preference and the close all give the program a reason to
        // write, and the comparison after the block shows that nothing reached either file.
        Form_Preferences->grpPriority->SetItemIndex(1);
        form->close();
        EXPECT_EQ(script.Messages().size(), 2u);
    }
    SetIniUnreadableNotice({});
    EXPECT_EQ(contents("Setup.ini"), setupText);
    EXPECT_EQ(contents("User.ini"), userText);
}

}  // namespace
}  // namespace tessaro
