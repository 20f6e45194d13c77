/*
 * Keeps the merge dialog's plan: single entries not yet merged, and merged items that each hold an
 * ordered member list, a name and an id. Merge, Add, Remove and Split move entries between Singles
 * and items. Add, Remove and the moves act on the item at CurrentMergedItem, which Merge sets and
 * Split clears or shifts. Names are compared case-insensitively. Free functions total a group's
 * duration and size from its members' task records and list a record's nonzero effects.
 */
#include "rules/merge/MergePlan.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace tessaro {

std::string MergedItemName(int number) { return "Merged Item " + std::to_string(number); }

bool TMergePlan::NameUsed(const std::string& name, int except) const
{
    // strcasecmp makes "merged item 2" clash with "Merged Item 2". Except skips the item being
    // renamed, so it may keep its own name.
    for (size_t i = 0; i < Items.size(); ++i)
        if (static_cast<int>(i) != except && strcasecmp(Items[i].Name.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

namespace {

// Takes the entries at Selected out of From, in order.
std::vector<TMergeEntry> TakeEntries(std::vector<TMergeEntry>& from, const std::vector<int>& selected)
{
    std::vector<int> indexes = selected;
    std::sort(indexes.begin(), indexes.end());
    // Sorting and removing duplicates takes each entry once, in list order rather than selection
    // order; out-of-range indexes are ignored.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    std::vector<TMergeEntry> taken;
    for (int i : indexes)
        if (i >= 0 && i < static_cast<int>(from.size()))
            taken.push_back(from[i]);
    // Erasing from the highest index down keeps the lower indexes still to erase pointing at the
    // same entries.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int>(from.size()))
            from.erase(from.begin() + *it);
    return taken;
}

}  // namespace

int TMergePlan::Merge(const std::vector<int>& selected, int& number, int32_t& nextId)
{
    int valid = 0;
    for (int i : selected)
        valid += i >= 0 && i < static_cast<int>(Singles.size());
    // Fewer than two in-range indexes refuses with -1 before Singles is touched.
    if (valid < 2)
        return -1;
    TMergedItem item;
    item.Members = TakeEntries(Singles, selected);
    // Numbers whose name an item already has, such as one renamed to "Merged Item 3", are skipped,
    // and Number ends one past the name used.
    while (NameUsed(MergedItemName(number)))
        ++number;
    item.Name = MergedItemName(number);
    ++number;
    item.Id = nextId++;
    Items.push_back(std::move(item));
    CurrentMergedItem = static_cast<int>(Items.size()) - 1;
    return CurrentMergedItem;
}

TMergedItem* TMergePlan::CurrentItem()
{
    const int item = CurrentMergedItem;
    return item >= 0 && item < static_cast<int>(Items.size()) ? &Items[item] : nullptr;
}

bool TMergePlan::Add(const std::vector<int>& selected)
{
    TMergedItem* item = CurrentItem();
    if (!item || Singles.empty())
        return false;
    std::vector<TMergeEntry> taken = TakeEntries(Singles, selected);
    if (taken.empty())
        return false;
    item->Members.insert(item->Members.end(), taken.begin(), taken.end());
    return true;
}

bool TMergePlan::Remove(int member)
{
    TMergedItem* item = CurrentItem();
    // An item with only two members refuses, so Remove never leaves fewer than two; the removed
    // member goes to the end of Singles.
    if (!item || item->Members.size() < 3 || member < 0 || member >= static_cast<int>(item->Members.size()))
        return false;
    Singles.push_back(item->Members[member]);
    item->Members.erase(item->Members.begin() + member);
    return true;
}

bool TMergePlan::Split(int index)
{
    if (index < 0 || index >= static_cast<int>(Items.size()))
        return false;
    TMergedItem& item = Items[index];
    Singles.insert(Singles.end(), item.Members.begin(), item.Members.end());
    Items.erase(Items.begin() + index);
    // Items after the removed one shift down a place, so the current index keeps following its
    // item.
    if (CurrentMergedItem == index)
        CurrentMergedItem = -1;
    else if (CurrentMergedItem > index)
        --CurrentMergedItem;
    return true;
}

bool TMergePlan::MoveUp(int member)
{
    TMergedItem* item = CurrentItem();
    if (!item || member <= 0 || member >= static_cast<int>(item->Members.size()))
        return false;
    std::swap(item->Members[member], item->Members[member - 1]);
    return true;
}

bool TMergePlan::MoveDown(int member)
{
    TMergedItem* item = CurrentItem();
    if (!item || member < 0 || member + 1 >= static_cast<int>(item->Members.size()))
        return false;
    std::swap(item->Members[member], item->Members[member + 1]);
    return true;
}

TRenameResult TMergePlan::Rename(int index, const std::string& name)
{
    // Empty or all-space names are refused before the clash check.
    if (name.find_first_not_of(' ') == std::string::npos)
        return TRenameResult::rnEmpty;
    if (NameUsed(name, index))
        return TRenameResult::rnUsed;
    if (index >= 0 && index < static_cast<int>(Items.size()))
        Items[index].Name = name;
    return TRenameResult::rnRenamed;
}

void AddMemberFacts(TGroupFacts& facts, const TTree& member)
{
    if (member.Duration > 0)
        facts.Duration += member.Duration;
    facts.HasVideo = facts.HasVideo || member.HasVideo;
    // The first member with a nonzero width plus height sets the group's size; later members don't
    // change it.
    if (!facts.Sized && member.SourceWidth + member.SourceHeight != 0) {
        facts.Width = member.SourceWidth;
        facts.Height = member.SourceHeight;
        facts.Sized = true;
    }
}

std::string GroupDurationText(int64_t duration_us)
{
    // Truncates to whole seconds, and hours are not wrapped: 90,061,000,000 us gives "25:01:01".
    const int64_t seconds = duration_us / 1000000;
    char text[48];
    std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::vector<std::string> EffectDetailLines(const TTree& r)
{
    const std::pair<const char*, int32_t> values[] = {
        {"Brightness = ", r.Brightness}, {"Contrast = ", r.Contrast}, {"Saturation = ", r.Saturation},
        {"Mosaic = ", r.Mosaic},         {"Blur = ", r.Blur},         {"Sharpen = ", r.Sharpen},
        {"Emboss = ", r.Emboss},         {"Noise = ", r.Noise},       {"Old Film = ", r.OldFilm},
        {"Red = ", r.Red},               {"Green = ", r.Green},       {"Blue = ", r.Blue},
    };
    std::vector<std::string> lines;
    // Only nonzero values are listed, in the table's fixed order.
    for (const auto& [text, value] : values)
        if (value != 0)
            lines.push_back(text + std::to_string(value));
    return lines;
}

}  // namespace tessaro
