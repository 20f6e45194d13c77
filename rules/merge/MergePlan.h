// What the merge dialog arranges: the single files, and the merged items
// (records of rules/tasks/MergeLists.h). No Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/tasks/MergeLists.h"
#include "rules/tasks/TTree.h"

namespace tessaro {

// "Merged Item " and the number.
std::string MergedItemName(int number);

enum class TRenameResult { rnRenamed, rnEmpty, rnUsed };

class TMergePlan {
public:
    std::vector<TMergeEntry> Singles;
    std::vector<TMergedItem> Items;
    // The item whose members the member list shows; -1 for none.
    int CurrentMergedItem = -1;

    // Whether another item than Except already has this name (case ignored).
    bool NameUsed(const std::string& name, int except = -1) const;

    // A new item of the singles at Selected (ascending indexes, at least 2),
    // named from Number (numbers of used names are skipped; Number ends one
    // past the name taken) with the id NextId (which rises). It becomes the
    // current item; answers its index, or -1 when fewer than 2 are selected.
    int Merge(const std::vector<int>& selected, int& number, int32_t& nextId);
    // Moves the singles at Selected to the end of the current item.
    bool Add(const std::vector<int>& selected);
    // Moves member Member of the current item back to the singles; an item
    // keeps at least 2 members.
    bool Remove(int member);
    // Gives every member of item Item back to the singles and drops the item.
    bool Split(int item);
    // Swaps member Member of the current item with its neighbour.
    bool MoveUp(int member);
    bool MoveDown(int member);
    // An empty name, or one another item has, is refused.
    TRenameResult Rename(int item, const std::string& name);

    TMergedItem* CurrentItem();
};

// The facts of a group derived from its members.
struct TGroupFacts {
    int64_t Duration = 0;  // the sum, microseconds
    bool HasVideo = false;
    int32_t Width = 0;  // of the first member whose width plus height is not 0
    int32_t Height = 0;
    bool Sized = false;  // a member gave the size
};
// Adds one member (in join order).
void AddMemberFacts(TGroupFacts& facts, const TTree& member);
// "%.2d:%.2d:%.2d" of whole hours, minutes and seconds; hours not wrapped.
std::string GroupDurationText(int64_t duration_us);

// The "Effect" detail lines of a record: one per non-zero effect value.
std::vector<std::string> EffectDetailLines(const TTree& record);

}  // namespace tessaro
