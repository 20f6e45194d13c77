#include "app/snapshot/SnapshotNames.h"

#include <sys/stat.h>

namespace tessaro {

std::string SnapshotExtension(int formatIndex)
{
    static const char* const extensions[SnapshotFormatCount] = {".JPG", ".BMP", ".TGA",
                                                                ".TIFF", ".GIF", ".PNG"};
    if (formatIndex < 0 || formatIndex >= SnapshotFormatCount)
        return {};
    return extensions[formatIndex];
}

bool SnapshotFileExists(const std::string& fileName)
{
    // lstat: a dangling symbolic link is a name in use as well.
    struct stat st;
    return lstat(fileName.c_str(), &st) == 0;
}

namespace {

// The name part of a path without its extension: text after the last "/",
// cut at its last ".".
std::string BaseNameWithoutExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

}  // namespace

TSnapshotName MakeSnapshotName(const std::string& folder, const std::string& sourceFile,
                               const std::string& extension, int64_t counter,
                               const TFileExists& exists)
{
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    prefix += BaseNameWithoutExtension(sourceFile) + "_";

    TSnapshotName result;
    result.Number = counter + 1;
    for (;;) {
        result.FileName = prefix + std::to_string(result.Number) + extension;
        if (!exists(result.FileName))
            return result;
        ++result.Number;
    }
}

}  // namespace tessaro
