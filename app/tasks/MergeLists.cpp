/*
 * Defines the three merge-group list pointers, each null until created.
 */
#include "app/tasks/MergeLists.h"

namespace tessaro {

std::unique_ptr<std::vector<TStringList>> MergeGroupPaths;
std::unique_ptr<std::vector<TStringList>> MergeGroupIds;
std::unique_ptr<std::vector<TTree>> MergeGroupRecords;

}  // namespace tessaro
