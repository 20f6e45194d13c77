/*
 * Default removals that call unlink and rmdir directly, each returning 0 or the errno read right
 * after the failed call.
 */
#include "uninstall/FileRemover.h"

#include <cerrno>
#include <unistd.h>

namespace tessaro::uninstall {

int FileRemover::RemoveFile(const QByteArray& path)
{
    return ::unlink(path.constData()) == 0 ? 0 : errno;
}

int FileRemover::RemoveFolder(const QByteArray& path)
{
    return ::rmdir(path.constData()) == 0 ? 0 : errno;
}

}  // namespace tessaro::uninstall
