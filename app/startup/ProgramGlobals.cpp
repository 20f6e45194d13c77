/*
 * Returns the state the windows share to that of a fresh start. Forget runs for each entry of
 * StartupForms. Then the task, profile, preference, player and clip globals are set to zero, null
 * or empty. Last, the unreadable-file notices and the terminate request are reset.
 */
#include "app/startup/ProgramGlobals.h"

#include "app/startup/StartupForms.h"
#include "editing/clip/ClipDialog.h"
#include "editing/effects/OldFilmLines.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Application.h"
#include "rules/player/PlayerPanelState.h"
#include "rules/preferences/SavedPreferences.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/MergeLists.h"
#include "rules/tasks/TaskGlobals.h"

namespace tessaro {

void ResetProgramGlobals()
{
    for (const TStartupForm& form : StartupForms())
        form.Forget();

    Busy = false;
    NextTaskId = 0;
    CurrentTask = nullptr;
    PreviewFile.clear();
    SharedProbe = nullptr;
    MergeGroupRecords.reset();
    OldFilmLines.reset();

    ClearProfiles();
    SavedPreferences = {};

    PreviewDuration = 0;
    Seeking = false;
    PausedForSeek = false;
    ClipRangeStart = 0;
    ClipRangeEnd = 0;
    ClipLength = 0;

    ResetIniUnreadableNotices();
    ResetApplicationTerminated();
}

}  // namespace tessaro
