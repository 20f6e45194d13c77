// The window's life: creation, showing, closing, the output folder and the
// File and Help menus.
#include "app/Form1.h"

#include "app/profiles/ProfileCatalogue.h"
#include "app/profiles/ProfileCommands.h"
#include "app/profiles/Profiles.h"
#include "app/tasks/TaskGlobals.h"
#include "engine/converter/FFConverter.h"
#include "media/player/FFPlayer.h"
#include "media/probe/AVProbe.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/ProgramFolder.h"

namespace tessaro {

void TForm1::FormCreate(QObject* sender)
{
    LastOutputFile.clear();
    NextTaskId = 0;
    probe_ = std::make_unique<TAVProbe>();
    SharedProbe = probe_.get();

    const std::string libs = ProgramFolder() + "LibAV";
    const bool loaded = (FFConverter->AVLibLoaded() || FFConverter->LoadAVLib(libs)) &&
                        (FFPlayer->AVLibLoaded() || FFPlayer->LoadAVLib(libs)) &&
                        (probe_->AVLibLoaded() || probe_->LoadAVLib(libs));
    if (!loaded) {
        MessageDlg(kRequiredFilesMissingText, TMsgKind::mtWarning, TMsgButtons::mbOK);
        TerminateApplication();
        return;
    }
    DrawProfileBar(0);
    video_name1->setText(QString::fromStdString(
        TIniFile(ProgramFolder() + "Setup.ini").ReadString("Setup", "OutputDir", ProgramFolder() + "Output")));
    Tree1->clear();
    if (!ReadProfilesAtStartup())
        return;
    BuildProfileMenu();
    DefaultProfile = ReadDefaultProfile(ProgramFolder() + "Setup.ini");
    ShowDefaultProfileOnBar();
    UpdateCommands();
    created_ = true;
}

void TForm1::FormShow(QObject* sender) {}
void TForm1::FormActivate(QObject* sender) {}
void TForm1::FormClose(QObject* sender) {}
void TForm1::FormDestroy(QObject* sender) {}
void TForm1::ZofButton5Click(QObject* sender) {}
void TForm1::bsSkinButton1Click(QObject* sender) {}
void TForm1::Exit1Click(QObject* sender) { close(); }
void TForm1::N5671Click(QObject* sender) {}
void TForm1::HomePage1Click(QObject* sender) {}
void TForm1::ProductPage1Click(QObject* sender) {}
void TForm1::Help2Click(QObject* sender) {}
void TForm1::Email1Click(QObject* sender) {}
void TForm1::About1Click(QObject* sender) {}
void TForm1::video_nameChange(QObject* sender) {}

}  // namespace tessaro
