/*
 * Lists a folder's entries that match a shell wildcard, one per call, through a TWideSearchRec
 * that holds the open DIR handle, the folder and the mask. WideFindFirst closes any earlier
 * search, opens the folder and fetches the first match, and WideFindNext continues from the same
 * handle. Only a failed WideFindFirst closes the handle itself; a search that has run out of
 * entries stays open until WideFindClose.
 */
#include "engine/core/WideFind.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "engine/core/FileUtils.h"

namespace tessaro {
namespace {

int AttributesOf(const std::string& name, const struct stat& st)
{
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    else if (!S_ISREG(st.st_mode))
        attr |= faSysFile;
    if (!(st.st_mode & S_IWUSR))
        attr |= faReadOnly;
    if (!name.empty() && name[0] == '.')
        attr |= faHidden;
    return attr;
}

// Reads on until an entry matches the mask and avoids the excluded bits.
int FindMatching(TWideSearchRec& rec)
{
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells the two
        // apart, so errno is cleared first.
        errno = 0;
        dirent* entry = ::readdir(rec.FindHandle);
        if (entry == nullptr)
            return errno != 0 ? errno : ENOENT;
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // No fnmatch flags are given, so "*" also matches names that start with a dot.
        if (::fnmatch(rec.Mask.c_str(), name.c_str(), 0) != 0)
            continue;
        struct stat st;
        // When stat fails, lstat is tried, so a link whose target is gone is still listed, as a
        // system file.
        if (::stat((rec.Folder + name).c_str(), &st) != 0 && ::lstat((rec.Folder + name).c_str(), &st) != 0)
            continue;
        int attr = AttributesOf(name, st);
        if (attr & rec.ExcludeAttr)
            continue;
        rec.Time = DosDateTimeOf(st.st_mtime);
        rec.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
        rec.Attr = attr;
        rec.Name = std::move(name);
        return 0;
    }
}

}  // namespace

int32_t DosDateTimeOf(time_t time)
{
    struct tm local;
    if (::localtime_r(&time, &local) == nullptr || local.tm_year < 80)
        return 0;
    // For example, 13:45:30 gives a time word of (13 << 11) | (45 << 5) | 15 = 28079, because
    // seconds are stored in two-second steps.
    uint32_t date = static_cast<uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    uint32_t clock = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return static_cast<int32_t>((date << 16) | clock);
}

int WideFindFirst(const std::string& pattern, int attributes, TWideSearchRec& rec)
{
    WideFindClose(rec);
    // Only the hidden, system and folder bits can be excluded: faAnyFile excludes none of them,
    // and 0 excludes all three.
    rec.ExcludeAttr = ~attributes & (faHidden | faSysFile | faDirectory);
    rec.Folder = WideExtractFilePath(pattern);
    rec.Mask = WideExtractFileName(pattern);
    // "*.*" is the habitual "everything", also names without a dot.
    if (rec.Mask == "*.*")
        rec.Mask = "*";
    rec.FindHandle = ::opendir(rec.Folder.empty() ? "." : rec.Folder.c_str());
    if (rec.FindHandle == nullptr)
        return errno != 0 ? errno : ENOENT;
    int result = FindMatching(rec);
    if (result != 0)
        WideFindClose(rec);
    return result;
}

int WideFindNext(TWideSearchRec& rec)
{
    if (rec.FindHandle == nullptr)
        return EBADF;
    return FindMatching(rec);
}

void WideFindClose(TWideSearchRec& rec)
{
    if (rec.FindHandle != nullptr) {
        ::closedir(rec.FindHandle);
        rec.FindHandle = nullptr;
    }
}

}  // namespace tessaro
