/*
 * Defines the shared main-window globals with their start values.
 */
#include "rules/tasks/TaskGlobals.h"

namespace tessaro {

bool Busy = false;
int32_t NextTaskId = 0;
TTree* CurrentTask = nullptr;
std::string PreviewFile;
TAVProbe* SharedProbe = nullptr;

// Post-increment: the first call returns 0.
int32_t TakeTaskId() { return NextTaskId++; }

}  // namespace tessaro
