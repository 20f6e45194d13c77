// The installation of a downloaded update: the parts take the places of
// their targets in the program folder, and the updater's list goes beside
// them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rules/update/UpdateFiles.h"

namespace tessaro {

// Installs a downloaded update, all or nothing: every part's target is
// checked before the first one changes, then "Update.dat" (the program's file
// name, then each target path) is written as a part of its own and every part
// replaces its target in order, the list last. A failure puts back what was
// replaced already and deletes every part: the program folder is left as it
// was. The parts are used up either way.
bool InstallUpdate(const std::string& programFolder, const std::string& programName,
                   std::vector<std::unique_ptr<TUpdatePart>>& parts);

}  // namespace tessaro
