// The After Done menu and actions, and the tray icon with its menu.
#include "app/Form1.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <algorithm>

#include <filesystem>

#include "media/converter/FFConverter.h"
#include "forms/Form_Convert.h"
#include "forms/Form_Preferences.h"
#include "platform/core/MainThread.h"
#include "platform/ui/PowerService.h"
#include "platform/ui/ShellService.h"
#include "platform/ui/WindowPlacement.h"
#include "resources/ProgramPictures.h"

namespace tessaro {
namespace {

enum TAfterDone { adNothing, adExit, adOpenFolder, adExitAndOpenFolder, adRestart, adShutDown };

}  // namespace

// ---- After Done ---------------------------------------------------------------

void TForm1::BindAfterDoneMenu()
{
    if (!Form_Preferences)
        return;
    Form_Preferences->CheckAfterDoneItem = [this](int index) {
        QAction* items[] = {NoActions1, Exit3, OpenDestinationFolder1, ExitandOpenDestinaltionFolder1,
                            RestartComputer1, ShutDown1};
        items[index]->setChecked(true);
    };
}

namespace {

// The menu moves the preferences' combo, whose change checks the menu item.
void ChooseAfterDone(QAction* item, int index)
{
    if (Form_Preferences)
        Form_Preferences->ChooseAfterDone(index);
    else
        item->setChecked(true);
}

}  // namespace

void TForm1::NoActions1Click(QObject*) { ChooseAfterDone(NoActions1, adNothing); }
void TForm1::Exit3Click(QObject*) { ChooseAfterDone(Exit3, adExit); }
void TForm1::OpenDestinationFolder1Click(QObject*) { ChooseAfterDone(OpenDestinationFolder1, adOpenFolder); }
void TForm1::ExitandOpenDestinaltionFolder1Click(QObject*)
{
    ChooseAfterDone(ExitandOpenDestinaltionFolder1, adExitAndOpenFolder);
}
void TForm1::RestartComputer1Click(QObject*) { ChooseAfterDone(RestartComputer1, adRestart); }
void TForm1::ShutDown1Click(QObject*) { ChooseAfterDone(ShutDown1, adShutDown); }

void TForm1::RunAfterDoneAction()
{
    const int action = Form_Preferences ? Form_Preferences->Choices().AfterDone : adNothing;
    auto openFolder = [this] {
        std::error_code error;
        if (!LastOutputFile.empty() && std::filesystem::is_regular_file(LastOutputFile, error))
            ShellShowFile(LastOutputFile);
        else
            ShellOpen(OutputFolder);
    };
    switch (action) {
    case adExit:
        Form_Convert->PressStateButton();
        Timer_close->start();
        break;
    case adOpenFolder:
        openFolder();
        break;
    case adExitAndOpenFolder:
        Form_Convert->PressStateButton();
        openFolder();
        Timer_close->start();
        break;
    case adRestart:
        PowerService().Reboot();
        break;
    case adShutDown:
        PowerService().PowerOff();
        break;
    default:
        break;
    }
}

// ---- tray ---------------------------------------------------------------------

void TForm1::SetTrayImage(int index, const std::string& hint)
{
    // Made once: the hint changes with every report, the image ten times a batch.
    if (trayIcons_[0].isNull())
        for (size_t i = 0; i < trayIcons_.size(); ++i)
            trayIcons_[i] = ProgramIcon(ProgramListImage("Tray_icon", static_cast<int>(i)));
    const int image = std::clamp(index, 0, 10);
    if (image != trayImage_ || TrayIcon1->icon().isNull()) {
        trayImage_ = image;
        TrayIcon1->setIcon(trayIcons_[static_cast<size_t>(image)]);
    }
    TrayIcon1->setToolTip(QString::fromStdString(hint));
}

bool TForm1::InTray() const
{
    if (!inTray_)
        return false;
    // Minimised for want of a tray: brought back by the window manager counts as restored.
    return SystemTrayAvailable() || isMinimized();
}

void TForm1::SendToTray()
{
    inTray_ = true;
    if (SystemTrayAvailable()) {
        hide();
        if (Form_Convert)
            Form_Convert->hide();
        TrayIcon1->show();
    } else {
        // Without a tray the windows stay reachable from the task bar.
        showMinimized();
        if (Form_Convert)
            Form_Convert->showMinimized();
    }
}

void TForm1::OpenWindow1Click(QObject*)
{
    if (closed_)
        return;
    inTray_ = false;
    showNormal();
    TrayIcon1->hide();
    if (Form_Convert) {
        Form_Convert->raise();
        ProcessMessages();
        Form_Convert->showNormal();
        BringToFront(*Form_Convert);
    }
}

void TForm1::TrayIcon1DblClick(QObject* sender) { OpenWindow1Click(sender); }

// In the tray the windows stay where they are: only "Open Window" and a
// double click bring them back, together with the in-tray state.
void TForm1::TrayIcon1MouseDown(QObject*)
{
    if (!InTray())
        BringToFront(*this);
}

void TForm1::TrayIcon1MouseUp(QObject*)
{
    if (!InTray())
        BringToFront(*this);
    TrayPopupMenu2->popup(QCursor::pos());
}

void TForm1::Pause1Click(QObject*)
{
    // While the stop question is up the batch stays held until it is answered.
    if (!Form_Convert || Form_Convert->AskingToStop())
        return;
    if (Pause1->text() == "Pause") {
        Pause1->setText("Resume");
        FFConverter->Pause();
        Form_Convert->ShowPaused(true);
    } else {
        Pause1->setText("Pause");
        FFConverter->Resume();
        Form_Convert->ShowPaused(false);
    }
}

void TForm1::Exit2Click(QObject*) { EndProgram(true); }

namespace {

// The boxes that are up (the stop question, a failure notice), answered as
// closing them answers them.
void CloseMessageBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            box->reject();
}

}  // namespace

bool TForm1::JoinUnderWay() const
{
    if (FFConverter->Tag != 1 || Batch.UserStopped() || !Form_Convert || !Form_Convert->InModalLoop())
        return false;
    return Timer_merge->isActive() || (Batch.JoinPass && FFConverter->TasksCount() > 0);
}

void TForm1::KeepJoinGoing()
{
    if (!finishJoinThenEnd_ || closed_ || !Form_Convert || Form_Convert->AskingToStop())
        return;  // the question's end calls again
    if (Form_Convert->Paused())
        Form_Convert->PressStateButton();  // resumes
}

void TForm1::EndAfterJoin()
{
    // The joined file is whole (or its task failed and left none): the
    // window's close removes the parts, and the program ends after it.
    exitRequested_ = true;
    if (Form_Convert && Form_Convert->InModalLoop())
        Form_Convert->Close();
}

void TForm1::EndProgram(bool askFirst)
{
    if (closed_)
        return;
    // The progress window's loop ends first; the main window closes once it
    // has (the start command closes it), so the program ends from any state.
    const bool batchShown = Form_Convert && Form_Convert->InModalLoop();
    if (!batchShown) {
        close();
        return;
    }
    if (!askFirst && JoinUnderWay()) {
        // The join is finished whole first (its parts, the only whole
        // conversions, go only then); no one is left to answer a box. A stop
        // question that is up answers Cancel as its box goes.
        finishJoinThenEnd_ = true;
        afterDonePending_ = false;
        failureNotices_.clear();
        CloseMessageBoxes();
        KeepJoinGoing();
        return;
    }
    if (!askFirst) {
        // No one is left to answer a box or to see the after-done action.
        Form_Convert->ForceStop();
        afterDonePending_ = false;
        failureNotices_.clear();
        CloseMessageBoxes();
    }
    if (Form_Convert->AskingToStop()) {
        // Answered: its caller stops the batch and closes the window.
        if (!askFirst)
            exitRequested_ = true;
        return;  // one question at a time
    }
    if (FFConverter->Tag == 1) {
        if (!Form_Convert->ConfirmStop())
            return;
        Batch.StopConfirmed();
        Form_Convert->SetClockRunning(false);
        FFConverter->Stop(false);
    }
    exitRequested_ = true;
    Form_Convert->Close();
}

}  // namespace tessaro
