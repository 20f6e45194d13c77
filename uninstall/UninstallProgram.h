// Start-up of the uninstaller and what its window is given to work with.
#pragma once

#include "uninstall/FileRemover.h"
#include "uninstall/UninstallServices.h"
#include "uninstall/UninstallSettings.h"

#include <QString>

namespace tessaro::uninstall {

inline constexpr char kApplicationTitle[] = "Tessaro Uninstall";
// Only a program of exactly this name asks before it removes anything.
inline constexpr char kProgramName[] = "Uninstall";

struct UninstallEnvironment {
    QString ProgramPath;  // the running executable
    UninstallSettings Settings;
    UninstallDialogs* Dialogs = nullptr;
    PageOpener* Pages = nullptr;
    FileRemover* Remover = nullptr;
    // Factor on every wait: 1 on a desktop, small in tests.
    double TimeScale = 1.0;
};

// The running executable, read from /proc/self/exe; empty when unreadable.
QString OwnExecutablePath();
// The folder of a program, ending in "/".
QString ProgramFolder(const QString& programPath);

// Sets the application title (its name; no display name is set, so window
// titles stay exactly as given).
void InitUninstallApplication();

// Creates the window, runs the message loop and returns when the window has
// closed. Needs a QApplication. A refused confirmation returns at once.
int RunUninstaller(const UninstallEnvironment& environment);

}  // namespace tessaro::uninstall
