// One line of the uninstall list after the header: a file, a folder, or a
// folder whose emptied parents go with it.
#pragma once

#include <QByteArray>

namespace tessaro::uninstall {

enum class EntryKind {
    File,        // any other line: the line is the path
    Folder,      // "<DIR>" + path: removed when empty
    FolderChain  // "<SDIR>" + path: removed, then each parent as far as empty
};

struct UninstallEntry {
    EntryKind Kind = EntryKind::File;
    QByteArray Path;
};

// The tag may stand anywhere in the line; the first 6 ("<SDIR>") or 5 ("<DIR>")
// characters are cut off all the same, as the installer always puts it first.
UninstallEntry ParseEntry(const QByteArray& line);

// A relative path is taken relative to the uninstaller's folder (which ends
// in "/"), never the working directory. An empty path stays empty.
QByteArray ResolveEntryPath(const QByteArray& path, const QByteArray& uninstallFolder);

// The path with "." and ".." taken out and no doubled or trailing "/"; ".."
// above the root stays at the root.
QByteArray CleanPath(const QByteArray& path);

// The path the entry removes: resolved, cleaned, and with its parent folder
// replaced by that folder's real path, so no link can lead elsewhere. Empty
// when the entry names nothing; Outside is set when that path is not the
// installation folder or within it.
QByteArray ContainedEntryPath(const QByteArray& path, const QByteArray& uninstallFolder, bool& outside);

}  // namespace tessaro::uninstall
