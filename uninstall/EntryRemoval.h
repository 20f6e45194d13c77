// Removing one entry of the uninstall list through a FileRemover.
#pragma once

#include "uninstall/FileRemover.h"
#include "uninstall/UninstallEntry.h"

namespace tessaro::uninstall {

enum class RemovalResult {
    Removed,
    Absent,  // nothing there to remove (or an empty path)
    Failed,  // it is still there
    Outside  // not within the installation folder: left alone
};

RemovalResult RemoveFileEntry(FileRemover& remover, const QByteArray& path);
RemovalResult RemoveFolderEntry(FileRemover& remover, const QByteArray& path);

// Removes the folder, then each folder above it, as far as they are empty.
// A folder directly under the root ("/opt" for "/opt/t/x") is treated like a
// drive: it is never removed, nor is "/".
// The result is that of the named folder itself.
RemovalResult RemoveFolderChain(FileRemover& remover, const QByteArray& path);

// Removes the entry's path, resolved against the uninstaller's folder, when
// it lies within that folder (ContainedEntryPath); the "<SDIR>" climb above
// it removes empty folders only, as ever.
RemovalResult RemoveEntry(FileRemover& remover, const UninstallEntry& entry,
                          const QByteArray& uninstallFolder);

}  // namespace tessaro::uninstall
