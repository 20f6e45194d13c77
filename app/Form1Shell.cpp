// The window's life: creation, showing, closing, the output folder and the
// File and Help menus.
#include "app/Form1.h"

#include <QGuiApplication>
#include <QStringDecoder>

#include <filesystem>

#include "rules/batch/MergeTemporaries.h"
#include "rules/profiles/ProfileCatalogue.h"
#include "app/profiles/ProfileCommands.h"
#include "rules/profiles/Profiles.h"
#include "rules/shell/UpdateSchedule.h"
#include "rules/tasks/MergeLists.h"
#include "rules/tasks/TaskGlobals.h"
#include "editing/effects/OldFilmLines.h"
#include "media/converter/FFConverter.h"
#include "forms/Form_About.h"
#include "forms/Form_Preferences.h"
#include "media/player/FFPlayer.h"
#include "media/probe/AVProbe.h"
#include "platform/core/IniFile.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/ShellService.h"
#include "platform/ui/WindowPlacement.h"
#include "rules/shell/MakerSite.h"

namespace tessaro {
namespace {

const char kSetup[] = "Setup";

TIniFile SetupIni() { return TIniFile(ProgramFolder() + "Setup.ini"); }

std::string DefaultOutputFolder() { return ProgramFolder() + "Output"; }

// Each component loads its own set of libraries, once.
template <typename Component>
bool LoadLibrariesOf(Component& component, const std::string& folder)
{
    return component.AVLibLoaded() || component.LoadAVLib(folder);
}

}  // namespace

void TForm1::FormCreate(QObject*)
{
    created_ = false;
    // The program ends when this window closes (FormClose), not when its last
    // shown window does: sitting in the tray every window is hidden, and a
    // message closing then would end the program under a running batch.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Today = CurrentScheduleDate;
    CentreOnScreen(*this);
    OpenDialog1.Kind = TPromptKind::pkOpenFiles;
    LastOutputFile.clear();
    MAIN_LOGO->move(299, 23);
    NextTaskId = 0;
    probe_ = std::make_unique<TAVProbe>();
    SharedProbe = probe_.get();

    const std::string libraries = ProgramFolder() + "LibAV";
    if (!LoadLibrariesOf(*FFConverter, libraries) || !LoadLibrariesOf(*FFPlayer, libraries) ||
        !LoadLibrariesOf(*probe_, libraries)) {
        MessageDlg(kRequiredFilesMissingText, TMsgKind::mtWarning, TMsgButtons::mbOK);
        TerminateApplication();
        return;
    }
    DrawProfileBar(0);
    SetOutputFolder(SetupIni().ReadString(kSetup, "OutputDir", DefaultOutputFolder()));

    OldFilmLines = std::make_unique<TOldFilmLineList>();
    MergeGroupRecords = std::make_unique<std::vector<TMergedItem>>();
    EngineTaskIds.Clear();

    Tree1->clear();
    // A missing or damaged catalogue has shown its message and asked the end.
    if (!ReadProfilesAtStartup())
        return;
    BuildProfileMenu();
    FitTaskListColumns();
    DefaultProfile = ReadDefaultProfile(ProgramFolder() + "Setup.ini");
    ShowDefaultProfileOnBar();
    UpdateCommands();
    // What a join killed midway left in "Merge" goes, unless a running copy
    // of the program claims it.
    mergeTemporaries_ = std::make_shared<TMergeTemporaries>(ProgramFolder() + "Merge/");
    mergeTemporaries_->RemoveStale();
    created_ = true;
}

void TForm1::FormShow(QObject*)
{
    // The start-up work of the program's first showing. Brought back from the
    // tray the window only shows again: where it was, no new start day counted.
    if (startupShown_)
        return;
    startupShown_ = true;
    BindAfterDoneMenu();
    ProcessMessages();
    std::optional<int> interval;
    if (Form_Preferences)
        interval = ScheduleIntervalDays(Form_Preferences->Choices().Autoupdate);
    {
        TIniFile ini = SetupIni();
        const TScheduleDay stored{ini.ReadString(kSetup, "Date", kScheduleFirstDate),
                                  ini.ReadInteger(kSetup, "Date_count", 0)};
        const TScheduleStep step = CountScheduleDay(stored, Today ? Today() : CurrentScheduleDate(), interval);
        if (step.NewDay || step.Due) {
            // One write of the file for the day's count and date.
            TIniUpdate update(ini);
            if (step.NewDay) {
                ini.WriteInteger(kSetup, "Date_count", step.Day.Count);
                ini.WriteString(kSetup, "Date", step.Day.Date);
            }
            if (step.Due)
                ini.WriteInteger(kSetup, "Date_count", 0);
            update.Commit();
        }
        if (step.Due) {
            // The check runs here, before the window handles its first message.
            if (Form_Preferences && Form_Preferences->Choices().Update)
                Form_Preferences->CheckForUpdatesNow();
        }
    }
    CentreOnScreen(*this);
}

void TForm1::FormActivate(QObject*) {}

void TForm1::FormClose(QObject*)
{
    // Once closed the window stays closed: its engine and probe may be gone,
    // so neither the tray nor a second start brings it back.
    if (closed_)
        return;
    closed_ = true;
    TrayIcon1->hide();
    Timer_merge->stop();
    Timer_close->stop();
    FFPlayer->AudioVolume = 0;
    if (FFConverter->Tag != -1)
        StopEngineForClose();
    // The program ends with its main window, also when the window sat hidden
    // in the tray (Qt ends it only when the last shown window closes).
    TerminateApplication();
}

void TForm1::StopEngineForClose()
{
    FFConverter->OnCustomHook = nullptr;
    FFConverter->OnProgress = nullptr;
    FFConverter->OnTerminate = nullptr;
    FFConverter->OnPreviewBitmap = nullptr;
    FFConverter->Tag = -1;
    try {
        FFConverter->Stop(true);
        FFPlayer->OnPosition = nullptr;
        FFPlayer->OnState = nullptr;
        FFPlayer->OnHook = nullptr;
        FreeProbeAfterClose();
    } catch (...) {
        Beep();
    }
}

void TForm1::FreeProbeAfterClose()
{
    // An adding loop below this close still holds the probe: it goes when
    // the loop has left.
    probeFreeDeferred_ = addingDepth_ > 0;
    if (probeFreeDeferred_)
        return;
    if (SharedProbe == probe_.get())
        SharedProbe = nullptr;
    probe_.reset();
}

void TForm1::FormDestroy(QObject*)
{
    try {
        OldFilmLines.reset();
        MergeGroupRecords.reset();
        EngineTaskIds.Clear();
    } catch (...) {
        Beep();
    }
}

void TForm1::ZofButton5Click(QObject*)
{
    TFilePrompt prompt = FolderBrowseDlg1;
    prompt.InitialDir = OutputFolder;
    std::vector<std::string> chosen;
    if (!ShowFilePrompt(prompt, chosen) || chosen.empty())
        return;
    SetOutputFolder(chosen.front());
    SetupIni().WriteString(kSetup, "OutputDir", chosen.front());
}

void TForm1::SetOutputFolder(const std::string& folder)
{
    OutputFolder = folder;
    // Shown as the old archives that write such names meant it: Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString shown = utf8(QByteArray::fromStdString(folder));
    if (utf8.hasError())
        shown = QString::fromLatin1(folder.data(), static_cast<qsizetype>(folder.size()));
    video_name1->setText(shown);
}

void TForm1::bsSkinButton1Click(QObject*)
{
    std::error_code error;
    if (!LastOutputFile.empty() && std::filesystem::exists(LastOutputFile, error))
        ShellShowFile(LastOutputFile);
    else
        ShellOpen(OutputFolder);
}

void TForm1::Exit1Click(QObject*) { close(); }

void TForm1::N5671Click(QObject*)
{
    if (Form_Preferences)
        Form_Preferences->ShowModal();
}

void TForm1::HomePage1Click(QObject*) { ShellOpen(MakerSite().HomePage); }

void TForm1::ProductPage1Click(QObject*) { ShellOpen(MakerSite().ProductPage); }

void TForm1::Help2Click(QObject*) { ShellOpen(ProgramFolder() + "Help.html"); }

void TForm1::Email1Click(QObject*) { ShellOpen(MakerSite().SupportMail); }

void TForm1::About1Click(QObject*)
{
    if (!Form_About)
        return;
    CentreOnScreen(*Form_About);
    Form_About->ShowModal();
}

void TForm1::video_nameChange(QObject*) {}

void TForm1::EndOnSignal()
{
    // Once: the stop it starts may let a further signal's turn come inside it.
    if (endingOnSignal_)
        return;
    endingOnSignal_ = true;
    EndProgram(false);
}

void TForm1::BringForward()
{
    if (closed_)
        return;
    // Sent to the tray: back the way the tray's "Open Window" brings it, with
    // the progress window and the in-tray state.
    if (InTray())
        CallHandler([this] { OpenWindow1Click(OpenWindow1); });
    BringToFront(*this);
}

}  // namespace tessaro
