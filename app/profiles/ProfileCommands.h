// The window side of the profile catalogue: reading it at start-up with the
// program's answer to a missing catalogue, and the two save commands ("Save
// profile as..." in the File menu, "Save as" in the profile settings).
#pragma once

#include "rules/profiles/SharedTexts.h"
#include "rules/profiles/UserProfiles.h"
#include "rules/tasks/TTree.h"

namespace tessaro {

class TForm_SavePro;

// Reads "format.dat" and "User.ini" from the program folder. When the
// catalogue is missing, damaged or empty: the warning, the application is
// asked to end, and the answer is false.
bool ReadProfilesAtStartup();

// Saves Task (the selected root task; null when nothing is selected) as a
// user profile, asking for its name in Prompt. RebuildMenu refills the
// "User Defined" submenu.
bool SaveProfileAs(const TTree* task, TForm_SavePro& prompt,
                   const TUserProfileMenuRebuild& rebuildMenu);

}  // namespace tessaro
