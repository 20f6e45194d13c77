// What the uninstaller asks of the desktop, behind interfaces so that tests
// answer the message boxes and watch the page opener without any window.
#pragma once

#include <QString>
#include <QUrl>

namespace tessaro::uninstall {

enum class MessageIcon { None, Question, Warning };

class UninstallDialogs {
public:
    virtual ~UninstallDialogs() = default;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const QString& text, const QString& caption) = 0;
    // A message with one OK button.
    virtual void Inform(const QString& text, const QString& caption, MessageIcon icon) = 0;
};

class PageOpener {
public:
    virtual ~PageOpener() = default;
    virtual void OpenPage(const QUrl& page) = 0;
};

// The real ones: Qt message boxes owned by the application, and the desktop's
// opener (QDesktopServices).
class QtUninstallDialogs : public UninstallDialogs {
public:
    bool AskYesNo(const QString& text, const QString& caption) override;
    void Inform(const QString& text, const QString& caption, MessageIcon icon) override;
};

class DesktopPageOpener : public PageOpener {
public:
    void OpenPage(const QUrl& page) override;
};

}  // namespace tessaro::uninstall
