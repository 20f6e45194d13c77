/*
 * Turns the task list's roots into the ordered engine tasks of a batch. It skips roots that are
 * unchecked, have no profile or are done. A file becomes one task, while a merge group gets an
 * entry in Merge_ID_LIST and one task per non-marker child.
 */
#include "rules/batch/BatchPlan.h"

namespace tessaro {

TBatchPlan PlanBatch(const std::vector<TBatchRoot>& roots)
{
    TBatchPlan plan;
    for (size_t r = 0; r < roots.size(); ++r) {
        const TBatchRoot& root = roots[r];
        const TTree& task = *root.Record;
        // Skipped roots still count in r, so Root is the position in the full list.
        if (!root.Checked || task.ProfileName == kNoText || task.State == kStateDone)
            continue;
        TPlannedTask planned;
        planned.Root = static_cast<int>(r);
        planned.TaskId = task.TaskId;
        planned.Hook = task;
        if (!task.IsMergeGroup) {
            plan.Tasks.push_back(planned);
            continue;
        }
        // This is the group's index, taken before its id is pushed, so Group matches the slot in
        // Merge_ID_LIST.
        planned.Group = static_cast<int>(plan.Merge_ID_LIST.size());
        plan.Merge_ID_LIST.push_back(task.TaskId);
        // Member is the child's index including markers: children [A, Effect, B] give members 0
        // and 2. planned is copied on each push, Hook included.
        for (size_t c = 0; c < root.Children.size(); ++c) {
            if (root.Children[c]->Caption == kEffectMarker)
                continue;
            planned.Member = static_cast<int>(c);
            plan.Tasks.push_back(planned);
        }
    }
    return plan;
}

}  // namespace tessaro
