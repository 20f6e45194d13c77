// Snapshots of the picture on screen, and the snapshot folder.
#include "app/Form1.h"

#include "app/snapshot/Snapshot.h"
#include "forms/Form_Preferences.h"
#include "media/player/FFPlayer.h"
#include "platform/core/Bitmap.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/ShellService.h"

namespace tessaro {

void TForm1::ZofButton_shotClick(QObject*)
{
    // The player reuses its bitmap: take a copy.
    TBitmap picture;
    picture.Assign(*FFPlayer->CurrentFrame());
    // The preferences dialog is made at start-up; its controls are the settings.
    if (picture.Width() == 0 || !Form_Preferences)
        return;
    const tsave choices = Form_Preferences->Choices();
    try {
        const TSnapshotName saved = SaveSnapshot(picture, choices.Snapshot, FFPlayer->FileName,
                                                 choices.SnapshotFormat, Form_Preferences->SnapshotNumber());
        // The preferences store the counter at once.
        Form_Preferences->SetSnapshotNumber(static_cast<int>(saved.Number));
    } catch (const Exception&) {
        MessageDlg("Can not found specified folder, picture has not been saved.", TMsgKind::mtWarning,
                   TMsgButtons::mbOK);
    }
}

void TForm1::ZofButton_openClick(QObject*)
{
    if (Form_Preferences)
        ShellOpen(Form_Preferences->Choices().Snapshot);
}

}  // namespace tessaro
