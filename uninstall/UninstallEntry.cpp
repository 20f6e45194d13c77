/*
 * Parses list lines into entries and confines their paths. A path is resolved against the
 * uninstaller's folder and cleaned of "." and "..". Its parent is then replaced by the parent's
 * real path, and the result is checked against the folder's own real path.
 */
#include "uninstall/UninstallEntry.h"

#include <QList>

#include <climits>
#include <cstdlib>

namespace tessaro::uninstall {

UninstallEntry ParseEntry(const QByteArray& line)
{
    if (line.contains("<SDIR>"))
        return {EntryKind::FolderChain, line.mid(6)};
    if (line.contains("<DIR>"))
        return {EntryKind::Folder, line.mid(5)};
    return {EntryKind::File, line};
}

namespace {

// The real path of an existing folder, or empty.
QByteArray RealPath(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (real == nullptr)
        return {};
    QByteArray result(real);
    std::free(real);
    return result;
}

bool IsWithin(const QByteArray& path, const QByteArray& folder)
{
    // With "/" as the folder, every absolute path lies within it.
    if (folder == "/")
        return path.startsWith('/');
    // The separator check keeps "/opt/t2" from counting as within "/opt/t".
    return path == folder || path.startsWith(folder + '/');
}

}  // namespace

QByteArray CleanPath(const QByteArray& path)
{
    const bool absolute = path.startsWith('/');
    QList<QByteArray> parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // ".." drops the last part. On an absolute path with nothing left to drop it vanishes,
        // while a relative path keeps it, so "../x" stays "../x".
        if (part == "..") {
            if (!parts.isEmpty() && parts.last() != "..")
                parts.removeLast();
            else if (!absolute)
                parts.append(part);
            continue;
        }
        parts.append(part);
    }
    QByteArray result = parts.join('/');
    if (absolute)
        result.prepend('/');
    // Examples: "/a/./b/../c//" gives "/a/c". "/.." gives "/", and "." gives "." rather than an
    // empty path.
    return result.isEmpty() && !path.isEmpty() ? QByteArray(absolute ? "/" : ".") : result;
}

QByteArray ContainedEntryPath(const QByteArray& path, const QByteArray& uninstallFolder, bool& outside)
{
    outside = false;
    if (path.isEmpty())
        return {};
    const QByteArray folder = RealPath(uninstallFolder);
    const QByteArray clean = CleanPath(ResolveEntryPath(path, uninstallFolder));
    const qsizetype slash = clean.lastIndexOf('/');
    QByteArray resolved = clean;
    // Only the parent is resolved, so when the entry itself is a link it stays the link, and
    // unlink removes the link, not its target.
    if (slash >= 0 && clean != "/") {
        // The parent's real path; a parent that does not exist holds nothing.
        const QByteArray parent = RealPath(slash == 0 ? QByteArray("/") : clean.left(slash));
        if (!parent.isEmpty())
            resolved = (parent == "/" ? QByteArray() : parent) + clean.mid(slash);
    }
    // If the folder's real path cannot be found, every entry is Outside.
    outside = folder.isEmpty() || !IsWithin(resolved, folder);
    return resolved;
}

QByteArray ResolveEntryPath(const QByteArray& path, const QByteArray& uninstallFolder)
{
    if (path.isEmpty() || path.startsWith('/'))
        return path;
    return uninstallFolder + path;
}

}  // namespace tessaro::uninstall
