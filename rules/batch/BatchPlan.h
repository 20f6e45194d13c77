// The batch as data: which tasks of the list become engine tasks when Start
// is pressed, in order, the merge groups they belong to and a copy of what
// each one's frame hook needs. Planned on the main thread before the engine
// is touched; no Qt.
#pragma once

#include <cstdint>
#include <vector>

#include "rules/tasks/TTree.h"

namespace tessaro {

// One root of the list as the planner sees it.
struct TBatchRoot {
    bool Checked = false;
    const TTree* Record = nullptr;
    std::vector<const TTree*> Children;  // markers included, in list order
};

// One engine task of the member round.
struct TPlannedTask {
    int Root = 0;        // the root's position in the list
    int Member = -1;     // a merge member's position under its group; -1 for a file
    int Group = -1;      // the group's position in Merge_ID_LIST; -1 for a file
    int32_t TaskId = 0;  // the root's: a member's events mark its group
    // The root's record as it was when the batch was planned. The frame hook
    // reads its effect fields (amounts, region, Old Film) on the conversion
    // thread instead of the live record.
    TTree Hook;
};

struct TBatchPlan {
    std::vector<TPlannedTask> Tasks;
    // The TaskId of each merge group of the batch, in list order.
    std::vector<int32_t> Merge_ID_LIST;
};

// Checked roots with a profile that are not Done: a file is one task, a merge
// group one task per member ("Effect" markers skipped).
TBatchPlan PlanBatch(const std::vector<TBatchRoot>& roots);

}  // namespace tessaro
