/*
 * Qt-backed message boxes and page opener. Each box is modal and runs its own loop through exec,
 * so the caller waits for the answer.
 */
#include "uninstall/UninstallServices.h"

#include <QDesktopServices>
#include <QMessageBox>

namespace tessaro::uninstall {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::None:
        break;
    }
    // None, and any value without a case, shows no icon.
    return QMessageBox::NoIcon;
}

}  // namespace

bool QtUninstallDialogs::AskYesNo(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    // Any way of closing the box other than the Yes button counts as No.
    return box.exec() == QMessageBox::Yes;
}

void QtUninstallDialogs::Inform(const QString& text, const QString& caption, MessageIcon icon)
{
    QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok);
    box.exec();
}

void DesktopPageOpener::OpenPage(const QUrl& page)
{
    QDesktopServices::openUrl(page);
}

}  // namespace tessaro::uninstall
