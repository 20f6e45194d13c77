// The main window's globals that the task list, the settings panel, the batch
// and the editing dialogs share. Main thread only: the batch's frame hook
// works on copies taken when the batch starts.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

class TAVProbe;
struct TTree;

// While set, the list's selection handler and the panel's change handlers do
// nothing: code that fills the panel or selects nodes sets it.
extern bool Busy;
// Gives every new task, merge group and member its TaskId; only grows.
extern int32_t NextTaskId;
// The record the option builders and the editing dialogs work on.
extern TTree* CurrentTask;
// The path the selection last loaded for the preview; empty with no selection.
extern std::string PreviewFile;
// The main window's probe (owned by it): added files, the preview file.
extern TAVProbe* SharedProbe;

// Takes the next task id.
int32_t TakeTaskId();

}  // namespace tessaro
