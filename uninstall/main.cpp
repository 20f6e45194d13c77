// The uninstaller: removes an installation of the converter as listed in
// "Uninstall.txt" beside this program.
#include "uninstall/UninstallProgram.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    using namespace tessaro::uninstall;

    QApplication application(argc, argv);
    InitUninstallApplication();

    QtUninstallDialogs dialogs;
    DesktopPageOpener pages;
    FileRemover remover;

    UninstallEnvironment environment;
    environment.ProgramPath = OwnExecutablePath();
    environment.Settings = UninstallSettings::Load(ProgramFolder(environment.ProgramPath));
    environment.Dialogs = &dialogs;
    environment.Pages = &pages;
    environment.Remover = &remover;
    return RunUninstaller(environment);
}
