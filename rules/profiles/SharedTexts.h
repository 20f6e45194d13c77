// Texts that the main window's commands and the editing dialogs both show.
#pragma once

namespace tessaro {

// A file the program ships beside it (the catalogue, the Old Film overlay) is missing.
constexpr const char* kRequiredFilesMissingText = "Can not find required files, please reinstall!";

}  // namespace tessaro
