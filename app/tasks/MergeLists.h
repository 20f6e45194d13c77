// The merge groups' lists: per group, its member paths, its member task ids
// and its saved task record. The main window creates them at start-up and
// frees them when it is destroyed; the merge command fills and reads them.
#pragma once

#include <memory>
#include <vector>

#include "app/tasks/TTree.h"
#include "platform/core/StringList.h"

namespace tessaro {

extern std::unique_ptr<std::vector<TStringList>> MergeGroupPaths;
extern std::unique_ptr<std::vector<TStringList>> MergeGroupIds;
extern std::unique_ptr<std::vector<TTree>> MergeGroupRecords;

}  // namespace tessaro
