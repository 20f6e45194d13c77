// The folder of the running executable, where the program keeps its files.
#pragma once

#include <string>

namespace tessaro {

// With a trailing "/", so that names are appended directly ("Setup.ini").
std::string ProgramFolder();
// Tests point the program at a folder of their own; an empty text restores
// the executable's folder.
void SetProgramFolder(const std::string& folder);

}  // namespace tessaro
