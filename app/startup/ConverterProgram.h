// The converter from its start to its exit status.
#pragma once

namespace tessaro {

// The single-instance name, as the window search of a second start knew it.
inline constexpr char kInstanceName[] = "Zuli_OrvantaPro";

// A second start asks the running instance to come forward and answers 0
// without creating a window. Otherwise: the application object, the forms in
// their order, the splash, then the message loop until the main window
// closes. A start-up that failed (its message shown) answers 1 before the
// loop runs.
int RunConverter(int argc, char** argv);

}  // namespace tessaro
