/*
 * Holds the shared profile array and, beside it, the built-in base of every user profile, indexed
 * by position past LastBuiltinProfile. AppendUserProfile grows both together, and ClearProfiles
 * resets both. LastBuiltinProfile must be set before any user profile is appended.
 */
#include "rules/profiles/Profiles.h"

namespace tessaro {

std::vector<TFormat> Profiles;
int32_t LastBuiltinProfile = -1;
int32_t DefaultProfile = 0;
std::array<int32_t, kUserProfileSlots> UserSlotProfiles = [] {
    std::array<int32_t, kUserProfileSlots> slots;
    slots.fill(-1);
    return slots;
}();

namespace {
// The built-in base of each user profile, Profiles index minus the built-in count.
std::vector<int32_t> userProfileBases;
}  // namespace

int32_t BuiltinBaseOf(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(Profiles.size()))
        return -1;
    if (index <= LastBuiltinProfile)
        return index;
    // With LastBuiltinProfile 9, index 12 is user entry 2.
    size_t user = static_cast<size_t>(index - LastBuiltinProfile - 1);
    return user < userProfileBases.size() ? userProfileBases[user] : -1;
}

int32_t AppendUserProfile(const TFormat& profile, int32_t base)
{
    Profiles.push_back(profile);
    // This is the 1-based count of user profiles. With LastBuiltinProfile 9 and size now 11, user
    // is 1 and the base goes to entry 0.
    size_t user = Profiles.size() - static_cast<size_t>(LastBuiltinProfile + 1);
    userProfileBases.resize(user, -1);
    userProfileBases[user - 1] = base;
    return static_cast<int32_t>(Profiles.size()) - 1;
}

void ClearProfiles()
{
    Profiles.clear();
    userProfileBases.clear();
    LastBuiltinProfile = -1;
    DefaultProfile = 0;
    UserSlotProfiles.fill(-1);
}

}  // namespace tessaro
