// Stand-ins for the desktop: answers to the message boxes, a page opener that
// opens nothing, and a remover that does the real calls but writes them down.
// All three write to one log, so a test sees the whole order of events.
#pragma once

#include "uninstall/FileRemover.h"
#include "uninstall/UninstallServices.h"

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace tessaro::uninstall::testing {

using EventLog = std::vector<std::string>;

class FakeDialogs : public UninstallDialogs {
public:
    explicit FakeDialogs(EventLog& log) : log_(log) {}
    bool AskYesNo(const QString& text, const QString& caption) override;
    void Inform(const QString& text, const QString& caption, MessageIcon icon) override;

    bool Answer = true;

private:
    EventLog& log_;
};

class FakePages : public PageOpener {
public:
    explicit FakePages(EventLog& log) : log_(log) {}
    void OpenPage(const QUrl& page) override;

    int Opened = 0;

private:
    EventLog& log_;
};

// Logs "unlink PATH" / "rmdir PATH" with " ok" or " failed" after it.
class RecordingRemover : public FileRemover {
public:
    explicit RecordingRemover(EventLog& log) : log_(log) {}
    int RemoveFile(const QByteArray& path) override;
    int RemoveFolder(const QByteArray& path) override;

private:
    EventLog& log_;
};

// Temporary files and folders under one root, with paths as plain strings.
class TempTree {
public:
    TempTree();
    std::string Root() const;
    std::string Path(const std::string& relative) const;
    void MakeFolder(const std::string& relative) const;
    void MakeFile(const std::string& relative, const QByteArray& content = "x") const;
    void MakeSymlink(const std::string& relative, const std::string& target) const;
    bool Exists(const std::string& relative) const;  // lstat: a link counts itself

private:
    QTemporaryDir dir_;
};

}  // namespace tessaro::uninstall::testing
