// The two removal calls the uninstaller makes. Virtual so a test can watch
// the order of the calls or answer them without touching the disk.
#pragma once

#include <QByteArray>

namespace tessaro::uninstall {

class FileRemover {
public:
    virtual ~FileRemover() = default;
    // unlink: a symbolic link goes itself, never its target. 0 or errno.
    virtual int RemoveFile(const QByteArray& path);
    // rmdir: only an empty folder is ever removed; nothing recurses. 0 or errno.
    virtual int RemoveFolder(const QByteArray& path);
};

}  // namespace tessaro::uninstall
