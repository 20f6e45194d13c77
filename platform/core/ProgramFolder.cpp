/*
 * Answers the folder the program keeps its files in, which is the executable's own folder read
 * from /proc/self/exe, unless a test has set an override; the override is read under a mutex on
 * each call.
 */
#include "platform/core/ProgramFolder.h"

#include <unistd.h>

#include <mutex>

namespace tessaro {
namespace {

std::mutex folderMutex;  // guards overrideFolder
std::string overrideFolder;

std::string ExecutableFolder()
{
    char buffer[4096];
    // readlink writes no terminating zero, so the path is built from the returned length n; a
    // failure falls back to the current folder.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "./";
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

}  // namespace

std::string ProgramFolder()
{
    {
        std::lock_guard lock(folderMutex);
        if (!overrideFolder.empty())
            return overrideFolder;
    }
    // A function-local static, so the link is read only on the first call made without an
    // override.
    static const std::string folder = ExecutableFolder();
    return folder;
}

void SetProgramFolder(const std::string& folder)
{
    std::lock_guard lock(folderMutex);
    overrideFolder = folder;
    // Example: "/tmp/t" is stored as "/tmp/t/"; an empty text stays empty, so ProgramFolder
    // returns to the executable's folder.
    if (!overrideFolder.empty() && overrideFolder.back() != '/')
        overrideFolder += '/';
}

}  // namespace tessaro
