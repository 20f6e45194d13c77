// The one warning of a run about a settings file ("Setup.ini", "User.ini")
// that exists but cannot be read: the program goes on with the defaults and
// the ini store leaves the file as it is.
#pragma once

#include <string>

namespace tessaro {

// The warning's text for FileName; Error is the errno of the failed read.
std::string UnreadableSettingsFileText(const std::string& fileName, int error);

// Has the ini store show that warning (warning, OK), once per file, from now
// on; files told about before are forgotten.
void BindSettingsFileNotice();

}  // namespace tessaro
