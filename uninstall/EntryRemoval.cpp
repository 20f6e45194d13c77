/*
 * Turns one list entry into removal calls on a FileRemover and maps each errno result to a
 * RemovalResult. RemoveEntry first confines the path with ContainedEntryPath, then dispatches by
 * kind. Folder chains climb through the parents but stop below the top level.
 */
#include "uninstall/EntryRemoval.h"

#include <cerrno>
#include <sys/stat.h>

namespace tessaro::uninstall {

namespace {

RemovalResult ResultOf(int error)
{
    // 0 means Removed and ENOENT means Absent, since in both cases nothing is left. Any other
    // errno, such as ENOTEMPTY, means Failed.
    if (error == 0)
        return RemovalResult::Removed;
    return error == ENOENT ? RemovalResult::Absent : RemovalResult::Failed;
}

bool Exists(const QByteArray& path)
{
    struct stat info;
    // lstat is used, so a dangling link at the top level still counts as present.
    return ::lstat(path.constData(), &info) == 0;
}

// "/" itself, or a folder whose only separator is the leading one.
bool IsRootOrTopLevel(const QByteArray& path)
{
    // "/" and "/opt" have their last "/" at index 0; "/opt/t" has it at index 4.
    return path.lastIndexOf('/') == 0;
}

}  // namespace

RemovalResult RemoveFileEntry(FileRemover& remover, const QByteArray& path)
{
    if (path.isEmpty())
        return RemovalResult::Absent;
    return ResultOf(remover.RemoveFile(path));
}

RemovalResult RemoveFolderEntry(FileRemover& remover, const QByteArray& path)
{
    if (path.isEmpty())
        return RemovalResult::Absent;
    return ResultOf(remover.RemoveFolder(path));
}

RemovalResult RemoveFolderChain(FileRemover& remover, const QByteArray& path)
{
    QByteArray folder = path;
    // "/opt/" must not slip past the top-level guard as a deeper folder.
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    if (folder.isEmpty())
        return RemovalResult::Absent;
    // A top-level folder is never touched. It counts as Failed while it still exists and as Absent
    // otherwise.
    if (IsRootOrTopLevel(folder))
        return Exists(folder) ? RemovalResult::Failed : RemovalResult::Absent;

    const RemovalResult result = ResultOf(remover.RemoveFolder(folder));
    // For "/opt/t/x": rmdir "/opt/t/x" first, then "/opt/t", then the climb reaches "/opt" and
    // stops. The parents' results are ignored, so a parent that still holds files just stays.
    for (;;) {
        const qsizetype slash = folder.lastIndexOf('/');
        if (slash < 1)
            break;
        folder.truncate(slash);
        if (IsRootOrTopLevel(folder))
            break;
        remover.RemoveFolder(folder);
    }
    return result;
}

RemovalResult RemoveEntry(FileRemover& remover, const UninstallEntry& entry,
                          const QByteArray& uninstallFolder)
{
    bool outside = false;
    const QByteArray path = ContainedEntryPath(entry.Path, uninstallFolder, outside);
    // Outside is returned before any removal call, so nothing outside the folder is touched.
    if (outside)
        return RemovalResult::Outside;
    switch (entry.Kind) {
    case EntryKind::FolderChain:
        return RemoveFolderChain(remover, path);
    case EntryKind::Folder:
        return RemoveFolderEntry(remover, path);
    case EntryKind::File:
        break;
    }
    return RemoveFileEntry(remover, path);
}

}  // namespace tessaro::uninstall
