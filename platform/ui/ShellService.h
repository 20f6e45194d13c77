// The desktop's services: opening folders, files, web pages and mail links,
// showing a file in the file manager, starting programs, the beep. Programs
// are started with an argument list, never through a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tessaro {

enum class TShellAction { saOpen, saShowFile, saStartProgram, saBeep };

struct TShellRequest {
    TShellAction Action = TShellAction::saOpen;
    std::string Target;  // folder, file, address, program
    std::vector<std::string> Arguments;
};

// Folder, file, "http://..." or "MAILTO:..." with the desktop's opener.
bool ShellOpen(const std::string& target);
// The folder of File in the file manager with File selected; else the folder.
bool ShellShowFile(const std::string& file);
bool ShellStartProgram(const std::string& program, const std::vector<std::string>& arguments = {});
void Beep();

// Tests record the requests instead of carrying them out.
using TShellHandler = std::function<bool(const TShellRequest&)>;
TShellHandler SetShellHandler(TShellHandler handler);

}  // namespace tessaro
