// The profile array shared by the main window, the profile menu, the settings
// panel and the task options. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rules/profiles/TFormat.h"

namespace tessaro {

// The user profile slots of "User.ini": sections "Save_1" (newest) to "Save_20".
constexpr int kUserProfileSlots = 20;
constexpr int32_t kUserDefinedCategory = 13;

// Built-in profiles sorted by category, then the User.ini profiles in slot
// order, then every profile saved during this run.
extern std::vector<TFormat> Profiles;
// The highest index read from "format.dat"; -1 when it held no product.
extern int32_t LastBuiltinProfile;
// The profile given to new tasks.
extern int32_t DefaultProfile;

// Which profile holds the settings of each User.ini slot (slot 1 first);
// -1 for an empty slot. Kept in step with the slot shift of every save.
extern std::array<int32_t, kUserProfileSlots> UserSlotProfiles;

// The built-in profile that Profiles[index] derives from: itself for a
// built-in profile, the base it was saved from for a user profile, -1 when
// there is none (index out of range).
int32_t BuiltinBaseOf(int32_t index);

// Appends a user profile derived from the built-in profile Base (-1: none).
int32_t AppendUserProfile(const TFormat& profile, int32_t base);

// Empties the array and the slot table (start-up, tests).
void ClearProfiles();

}  // namespace tessaro
