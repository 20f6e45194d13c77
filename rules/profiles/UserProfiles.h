// The user's own profiles in "User.ini": sections "Save_1" (newest) to
// "Save_20", read once at start-up and shifted down by one slot at every save.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rules/profiles/TFormat.h"
#include "rules/tasks/TTree.h"

namespace tessaro {

// "Save_" + Slot (1 to 20).
std::string UserProfileSection(int slot);

// Appends the profiles of the filled slots, in slot order, to Profiles and
// records them in UserSlotProfiles. A slot is empty when its "Index" is -1,
// below it, or beyond LastBuiltinProfile. A missing file holds no profiles.
void ReadUserProfiles(const std::string& iniFileName);

// One item of the "User Defined" submenu: the slot's name and the index in
// Profiles of the profile that holds the slot's settings.
struct TUserProfileItem {
    std::string Caption;
    int32_t ProfileIndex = -1;
};
// The filled slots in slot order, read from the file as it is now.
std::vector<TUserProfileItem> UserProfileMenuItems(const std::string& iniFileName);

// Asks the user for the profile's name (Name holds the proposal); false: cancelled.
using TProfileNamePrompt = std::function<bool(std::string& name)>;
// Rebuilds the "User Defined" submenu from the items.
using TUserProfileMenuRebuild = std::function<void(const std::vector<TUserProfileItem>& items)>;

// "Save profile as...": asks for a name, shifts the slots of the file down
// by one (the oldest falls off), writes the task's settings to "Save_1",
// appends the new profile to Profiles and rebuilds the submenu. Task is the
// selected root task (null: nothing selected). Refused without a word when
// the task has no profile. The file is replaced in one step, so a failed
// write leaves it as it was; the write error is raised. A file that exists
// but cannot be read is left as it is and nothing is saved (the ini store
// has told the user). Answers whether a profile was saved.
bool SaveTaskAsUserProfile(const TTree* task, const std::string& iniFileName,
                           const TProfileNamePrompt& prompt,
                           const TUserProfileMenuRebuild& rebuildMenu);

}  // namespace tessaro
