#include "uninstall/UninstallEntry.h"

namespace tessaro::uninstall {

UninstallEntry ParseEntry(const QByteArray& line)
{
    if (line.contains("<SDIR>"))
        return {EntryKind::FolderChain, line.mid(6)};
    if (line.contains("<DIR>"))
        return {EntryKind::Folder, line.mid(5)};
    return {EntryKind::File, line};
}

QByteArray ResolveEntryPath(const QByteArray& path, const QByteArray& uninstallFolder)
{
    if (path.isEmpty() || path.startsWith('/'))
        return path;
    return uninstallFolder + path;
}

}  // namespace tessaro::uninstall
