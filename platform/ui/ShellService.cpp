/*
 * Each public call packs its arguments into a TShellRequest and passes it to Carry. Carry gives
 * the request to the installed handler when there is one. Otherwise it carries the request out
 * with Qt: opening a URL or local path with the desktop's opener, asking the file manager over the
 * session bus to select a file, starting a detached process with an argument list, or beeping.
 * Each result says whether the action could be started; Beep discards its result.
 */
#include "platform/ui/ShellService.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace tessaro {
namespace {

TShellHandler& Handler()
{
    static TShellHandler handler;
    return handler;
}

bool HasScheme(const QString& target)
{
    // Only these prefixes mark an address; anything else is taken as a path. The match ignores
    // case.
    static const char* schemes[] = {"http:", "https:", "ftp:", "mailto:", "file:"};
    for (const char* scheme : schemes)
        if (target.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

QUrl UrlFor(const std::string& target)
{
    QString text = QString::fromStdString(target);
    if (HasScheme(text)) {
        int colon = text.indexOf(':');
        return QUrl(text.left(colon).toLower() + text.mid(colon));
    }
    // A relative path is resolved against the current working directory.
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

bool ShowItems(const QString& file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems takes a list of file URIs and a second string argument, which is sent empty here.
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // Blocks for at most 3000 ms. Only a normal reply counts, so an error reply or a timeout falls
    // back to opening the folder.
    QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool Carry(const TShellRequest& r)
{
    // A copy, so the handler may replace itself while running.
    if (TShellHandler handler = Handler())
        return handler(r);
    switch (r.Action) {
    case TShellAction::saOpen:
        return QDesktopServices::openUrl(UrlFor(r.Target));
    case TShellAction::saShowFile: {
        QFileInfo info(QString::fromStdString(r.Target));
        if (ShowItems(info.absoluteFilePath()))
            return true;
        // Fallback: the containing folder opens, but without the file selected.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
    }
    case TShellAction::saStartProgram: {
        QStringList args;
        for (const auto& a : r.Arguments)
            args << QString::fromStdString(a);
        // The arguments go to the program as a list; no shell parses them.
        return QProcess::startDetached(QString::fromStdString(r.Target), args);
    }
    case TShellAction::saBeep:
        QApplication::beep();
        return true;
    }
    // Reached only for an Action value outside the enum.
    return false;
}

}  // namespace

bool ShellOpen(const std::string& target) { return Carry({TShellAction::saOpen, target, {}}); }

bool ShellShowFile(const std::string& file) { return Carry({TShellAction::saShowFile, file, {}}); }

bool ShellStartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    return Carry({TShellAction::saStartProgram, program, arguments});
}

void Beep() { Carry({TShellAction::saBeep, {}, {}}); }

TShellHandler SetShellHandler(TShellHandler handler)
{
    // The previous handler is returned so a test can put it back.
    TShellHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

}  // namespace tessaro
