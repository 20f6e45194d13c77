/*
 * Pure functions for the profile menu: item names and their parsed indexes, item heights, and the
 * recent list and last click kept in Setup.ini. Each writer opens the file through TIniFile,
 * groups its writes under a TIniUpdate and ends with Commit. RecordChosenProfile puts the new
 * default and the shifted recent list into one such batch.
 */
#include "rules/profiles/ProfileMenuRules.h"

#include "platform/core/IniFile.h"

#include <algorithm>

namespace tessaro {

const std::array<const char*, kProfileCategories> kProfileCategoryCaptions = {
    "Recent",       "PlayBook",     "Torch series",      "Style series", "Tour series",
    "Storm series", "Bold series",  "Curve series",      "88XX series",  "Pearl Flip series",
    "Pearl series", "Common Video", "Common Audio",      "User Defined"};

// Category 3 gives "R3".
std::string CategoryItemName(int category) { return "R" + std::to_string(category); }

std::string ProfileItemName(char letter, int32_t index) { return std::string(1, letter) + std::to_string(index); }

// Only the first character is dropped, so "R3" parses as 3 just as "H3" does. "H" alone gives -1,
// and so does any rest that IniTextToInt rejects.
int32_t ProfileIndexOfItemName(const std::string& name)
{
    int32_t index = -1;
    if (name.size() < 2 || !IniTextToInt(name.substr(1), index))
        return -1;
    return index;
}

int ProfileItemHeight(size_t descriptionLength)
{
    // Rounds up to started 63-character lines: 0 characters give 0 lines and height 27, 63 give 1
    // line and 44, 64 give 2 lines and 61.
    return ProfileItemHeightForLines(static_cast<int>((descriptionLength + 62) / 63));
}

// A negative line count is treated as zero lines.
int ProfileItemHeightForLines(int descriptionLines) { return 27 + 17 * std::max(0, descriptionLines); }

TRecentList ReadRecentProfiles(const std::string& setupIni, int32_t profileCount)
{
    TIniFile ini(setupIni);
    TRecentList recent{};
    for (int i = 0; i < kRecentProfiles; ++i) {
        int32_t v = ini.ReadInteger("ProFiles", "Recent_" + std::to_string(i + 1), -1);
        // Entries outside 0..profileCount-1 become -1, so a caller can index Profiles with any
        // non-negative slot; with profileCount 0 every slot is -1.
        recent[i] = v >= 0 && v < profileCount ? v : -1;
    }
    return recent;
}

TRecentList ShiftRecentProfiles(const TRecentList& recent, int32_t chosen)
{
    TRecentList shifted{};
    // Each slot takes its predecessor from the unchanged input, and the last slot's entry is
    // dropped. Choosing 3 in {5,3,7,-1,...} gives {3,5,-1,7,...}: the gap left by the old copy
    // stays.
    for (int i = kRecentProfiles - 1; i >= 1; --i)
        shifted[i] = recent[i - 1] == chosen ? -1 : recent[i - 1];
    shifted[0] = chosen;
    return shifted;
}

namespace {

void WriteRecentSlots(TIniFile& ini, const TRecentList& recent)
{
    for (int i = kRecentProfiles - 1; i >= 0; --i)
        ini.WriteInteger("ProFiles", "Recent_" + std::to_string(i + 1), recent[i]);
}

}  // namespace

// Each of these writes the file once, whole, or leaves it as it was.
void WriteRecentProfiles(const std::string& setupIni, const TRecentList& recent)
{
    TIniFile ini(setupIni);
    TIniUpdate update(ini);
    WriteRecentSlots(ini, recent);
    update.Commit();
}

TLastClick ReadLastClick(const std::string& setupIni)
{
    TIniFile ini(setupIni);
    return {ini.ReadString("LastClick", "Root", ""), ini.ReadInteger("LastClick", "Subitem", -1)};
}

bool ShowsAsLastChosen(const TLastClick& last, const std::string& menu, int position, bool rowSelected)
{
    // position >= 0 keeps a file with no stored click (Subitem -1) from marking any item.
    return !rowSelected && position >= 0 && position == last.Subitem && menu == last.Root;
}

void WriteLastClick(const std::string& setupIni, const TLastClick& click)
{
    TIniFile ini(setupIni);
    TIniUpdate update(ini);
    ini.WriteString("LastClick", "Root", click.Root);
    ini.WriteInteger("LastClick", "Subitem", click.Subitem);
    update.Commit();
}

bool RecordChosenProfile(const std::string& setupIni, int32_t chosen, int32_t& defaultProfile)
{
    // Choosing the current default leaves the file untouched and answers false.
    if (chosen == defaultProfile)
        return false;
    defaultProfile = chosen;
    TIniFile ini(setupIni);
    TIniUpdate update(ini);
    ini.WriteInteger("ProFiles", "Default", chosen);
    // Slots read as the file holds them, so an unknown index moves down as it is.
    TRecentList recent{};
    // Read through the same ini object inside the open batch, after Default was written.
    for (int i = 0; i < kRecentProfiles; ++i)
        recent[i] = ini.ReadInteger("ProFiles", "Recent_" + std::to_string(i + 1), -1);
    WriteRecentSlots(ini, ShiftRecentProfiles(recent, chosen));
    update.Commit();
    return true;
}

}  // namespace tessaro
