/*
 * Provides the test doubles and temporary trees for the uninstaller tests. The dialog and page
 * fakes and the recording remover each append a readable line to a shared log that tests compare
 * in order. TempTree builds files, folders and links under a temporary root and checks what is
 * left.
 */
#include "UninstallFakes.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tessaro::uninstall::testing {

namespace {

const char* IconName(MessageIcon icon)
{
    // None, and any value not named here, is logged as "plain".
    switch (icon) {
    case MessageIcon::Question:
        return "question";
    case MessageIcon::Warning:
        return "warning";
    case MessageIcon::None:
        break;
    }
    return "plain";
}

}  // namespace

bool FakeDialogs::AskYesNo(const QString& text, const QString& caption)
{
    // The logged line carries the caption and the text, and the answer is whatever the test set in
    // Answer.
    log_.push_back("ask [" + caption.toStdString() + "] " + text.toStdString());
    return Answer;
}

void FakeDialogs::Inform(const QString& text, const QString& caption, MessageIcon icon)
{
    log_.push_back(std::string("inform ") + IconName(icon) + " [" + caption.toStdString() + "] " +
                   text.toStdString());
}

void FakePages::OpenPage(const QUrl& page)
{
    ++Opened;
    log_.push_back("open " + page.toString().toStdString());
}

int RecordingRemover::RemoveFile(const QByteArray& path)
{
    // The real removal runs first, so the disk changes. A result of 0 is logged as "ok" and any
    // error number as "failed".
    const int error = FileRemover::RemoveFile(path);
    log_.push_back("unlink " + path.toStdString() + (error == 0 ? " ok" : " failed"));
    return error;
}

int RecordingRemover::RemoveFolder(const QByteArray& path)
{
    const int error = FileRemover::RemoveFolder(path);
    log_.push_back("rmdir " + path.toStdString() + (error == 0 ? " ok" : " failed"));
    return error;
}

TempTree::TempTree()
{
    EXPECT_TRUE(dir_.isValid());
}

std::string TempTree::Root() const
{
    return dir_.path().toStdString();
}

std::string TempTree::Path(const std::string& relative) const
{
    return Root() + "/" + relative;
}

void TempTree::MakeFolder(const std::string& relative) const
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path(relative))));
}

void TempTree::MakeFile(const std::string& relative, const QByteArray& content) const
{
    QFile file(QString::fromStdString(Path(relative)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative;
    file.write(content);
}

void TempTree::MakeSymlink(const std::string& relative, const std::string& target) const
{
    // The target is stored as given, so a relative target would be read from the link's own
    // folder.
    ASSERT_EQ(::symlink(target.c_str(), Path(relative).c_str()), 0) << relative;
}

bool TempTree::Exists(const std::string& relative) const
{
    struct stat info;
    // lstat looks at the link itself, so a dangling link still exists here and a link is never
    // followed to its target.
    return ::lstat(Path(relative).c_str(), &info) == 0;
}

}  // namespace tessaro::uninstall::testing
