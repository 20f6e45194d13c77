/*
 * Turns a flattened task list and its selection into a removal plan in two passes. The first pass
 * sorts selected nodes into deselected detail lines, an outright refusal, or removals. The second
 * pass drops removals already under a removed ancestor and records which root loses a marker flag.
 */
#include "rules/tasks/RemovalPlan.h"

#include "rules/tasks/TTree.h"

namespace tessaro {
namespace {

// Climbs Parent links until a root (-1) is reached.
int RootOf(const std::vector<TPlanNode>& nodes, int i)
{
    while (nodes[i].Parent >= 0)
        i = nodes[i].Parent;
    return i;
}

}  // namespace

TRemovalPlan PlanRemoval(const std::vector<TPlanNode>& nodes)
{
    TRemovalPlan plan;
    std::vector<bool> removed(nodes.size(), false);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TPlanNode& n = nodes[i];
        if (!n.Selected)
            continue;
        if (n.Level >= 2) {
            plan.Deselect.push_back(static_cast<int>(i));
            continue;
        }
        // The refusal returns at once, discarding any Deselect entries already gathered. Markers
        // count in ChildCount.
        if (n.Level == 1 && !IsMarkerCaption(n.Caption) && nodes[n.Parent].ChildCount < 3) {
            // A group keeps at least two members.
            return TRemovalPlan{true, {}, {}, {}};
        }
        removed[i] = true;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!removed[i])
            continue;
        const int parent = nodes[i].Parent;
        // Deleted with an ancestor already: neither listed twice nor flagged.
        bool underRemoved = false;
        // Every ancestor is checked: a marker selected together with its root gives only the root
        // in Delete and no ClearFlags entry.
        for (int p = parent; p >= 0; p = nodes[p].Parent)
            underRemoved = underRemoved || removed[p];
        if (underRemoved)
            continue;
        plan.Delete.push_back(static_cast<int>(i));
        // Only a level-1 marker caption clears a flag; merge members do not.
        if (nodes[i].Level == 1 && IsMarkerCaption(nodes[i].Caption))
            plan.ClearFlags.push_back({RootOf(nodes, static_cast<int>(i)), nodes[i].Caption});
    }
    return plan;
}

}  // namespace tessaro
