// The globals the windows share, as a fresh start of the program finds them.
#pragma once

namespace tessaro {

// Puts every global the forms and their handlers keep back to its value at
// program start: the form variables, the task list's and the player panel's
// state, the profiles, the saved preferences, the merge and Old Film lists,
// the files already reported unreadable and a requested end. Main thread
// only, with every form freed.
void ResetProgramGlobals();

}  // namespace tessaro
