// What the remove command deletes, decided before anything changes. No Qt.
#pragma once

#include <string>
#include <vector>

namespace tessaro {

// The list flattened in list order (parents before their children).
struct TPlanNode {
    int Level = 0;
    int Parent = -1;  // index in the list; -1 for a root
    std::string Caption;
    bool Selected = false;
    int ChildCount = 0;  // markers counted
};

struct TRemovalPlan {
    // A merge member of a group with fewer than three children was selected:
    // nothing is removed and nothing changes.
    bool Refused = false;
    // The nodes to delete with their children; none lies under another.
    std::vector<int> Delete;
    // Roots whose "Effect", "Clip" or "Crop" flag goes with a deleted marker.
    struct TFlag {
        int Root;
        std::string Marker;
    };
    std::vector<TFlag> ClearFlags;
    // Detail lines selected on their own: deselected, not deleted.
    std::vector<int> Deselect;
};

TRemovalPlan PlanRemoval(const std::vector<TPlanNode>& nodes);

}  // namespace tessaro
