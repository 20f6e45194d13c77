#include "uninstall/UninstallProgram.h"

#include "uninstall/TForm1.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <vector>

namespace tessaro::uninstall {

QString OwnExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<size_t>(length) < buffer.size())
            return QFile::decodeName(QByteArray(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

QString ProgramFolder(const QString& programPath)
{
    QString folder = QFileInfo(programPath).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void InitUninstallApplication()
{
    // The application's name, not a display name: the window system would
    // append a display name to every title ("Tip" must stay "Tip").
    QCoreApplication::setApplicationName(QLatin1String(kApplicationTitle));
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

int RunUninstaller(const UninstallEnvironment& environment)
{
    TForm1 form(environment);
    // A refused confirmation ends the program before its window ever shows.
    if (form.TerminateRequested())
        return 0;
    form.show();
    return QApplication::exec();
}

}  // namespace tessaro::uninstall
