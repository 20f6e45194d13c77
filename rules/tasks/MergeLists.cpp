/*
 * Holds the merge-group records; the pointer stays null until assigned.
 */
#include "rules/tasks/MergeLists.h"

namespace tessaro {

std::unique_ptr<std::vector<TMergedItem>> MergeGroupRecords;

}  // namespace tessaro
