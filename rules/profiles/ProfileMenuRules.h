// The profile menu's rules without Qt: its categories, item names and
// sizes, the recent list and the last click kept in "Setup.ini".
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tessaro {

constexpr int kProfileCategories = 14;  // 0 "Recent" ... 13 "User Defined"
constexpr int kRecentProfiles = 10;
extern const std::array<const char*, kProfileCategories> kProfileCategoryCaptions;

// "R" + I for category items; "H", "C" or "U" + the profile's index for
// profile items (Recent, built at start-up, User Defined after a save).
std::string CategoryItemName(int category);
std::string ProfileItemName(char letter, int32_t index);
// The profile index of an item name (its first character dropped); -1 when
// the rest is not a number.
int32_t ProfileIndexOfItemName(const std::string& name);

constexpr int kCategoryItemWidth = 130;
constexpr int kCategoryItemHeight = 25;
constexpr int kProfileItemWidth = 380;
// 27 + 17 for every started 63 characters of the description.
int ProfileItemHeight(size_t descriptionLength);
// 27 + 17 for every line of description. The items of one menu all take the
// height of its item whose description wraps onto the most lines.
int ProfileItemHeightForLines(int descriptionLines);

// "Recent_1" (newest) to "Recent_10"; -1 for an empty slot, also for an
// index that names no profile of the catalogue (ProfileCount).
using TRecentList = std::array<int32_t, kRecentProfiles>;
TRecentList ReadRecentProfiles(const std::string& setupIni, int32_t profileCount);
// Choosing B: every slot moves down by one (the last falls off), a copy of B
// moving down becomes -1, and B takes the first slot.
TRecentList ShiftRecentProfiles(const TRecentList& recent, int32_t chosen);
void WriteRecentProfiles(const std::string& setupIni, const TRecentList& recent);

// [LastClick] "Root" (a category item name) and "Subitem" (position in it).
struct TLastClick {
    std::string Root;
    int32_t Subitem = -1;
};
TLastClick ReadLastClick(const std::string& setupIni);
// Whether the item at Position of the menu named Menu stands out as the one
// chosen last: it is, and no row of its menu is selected (the selected row is
// then the one highlighted).
bool ShowsAsLastChosen(const TLastClick& last, const std::string& menu, int position, bool rowSelected);
void WriteLastClick(const std::string& setupIni, const TLastClick& click);

// After a profile was chosen: a new default is stored and the recent list
// shifted; choosing the default again changes neither. Answers whether the
// recent list changed.
bool RecordChosenProfile(const std::string& setupIni, int32_t chosen, int32_t& defaultProfile);

}  // namespace tessaro
