/*
 * Joins the profile catalogue rules to the windows: loading at start-up from the program folder
 * ends the application when it fails, and saving a task as a user profile asks for the name
 * through the save prompt.
 */
#include "app/profiles/ProfileCommands.h"

#include "rules/profiles/ProfileCatalogue.h"
#include "forms/Form_SavePro.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/ModalResult.h"
#include "platform/core/ProgramFolder.h"

namespace tessaro {

bool ReadProfilesAtStartup()
{
    if (LoadProfileCatalogue(ProgramFolder()))
        return true;
    MessageDlg(kRequiredFilesMissingText, TMsgKind::mtWarning, TMsgButtons::mbOK);
    TerminateApplication();
    return false;
}

bool SaveProfileAs(const TTree* task, TForm_SavePro& prompt,
                   const TUserProfileMenuRebuild& rebuildMenu)
{
    auto askName = [&prompt](std::string& name) {
        prompt.Edit1->setText(QString::fromStdString(name));
        // Any answer but OK gives false and leaves the name unchanged.
        if (prompt.ShowModal() != mrOk)
            return false;
        name = prompt.Edit1->text().toStdString();
        return true;
    };
    return SaveTaskAsUserProfile(task, ProgramFolder() + kUserProfilesFile, askName, rebuildMenu);
}

}  // namespace tessaro
