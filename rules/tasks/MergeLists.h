// The merge groups as the merge command saved them when it last started: one
// record per group holding its name, its id, its members (path and id, in
// join order) and a copy of its task record. Ids travel with their entries,
// so no list is kept in step with another by index. The main window creates
// the list at start-up and frees it when it is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/tasks/TTree.h"

namespace tessaro {

struct TMergeEntry {
    std::string Path;
    int32_t Id = 0;
};

struct TMergedItem {
    std::string Name;
    int32_t Id = 0;
    std::vector<TMergeEntry> Members;
    // The group's record when the merge command started; none for a new item.
    std::optional<TTree> Saved;
};

extern std::unique_ptr<std::vector<TMergedItem>> MergeGroupRecords;

}  // namespace tessaro
