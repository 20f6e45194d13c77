/*
 * Wraps POSIX stat, getcwd, chdir and getenv for UTF-8 names, and works on paths as text only.
 * WideExpandFileName makes a name absolute against WideGetCurrentDir and resolves its dot
 * segments, and the extract helpers split a name at its last slash.
 */
#include "engine/core/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tessaro {

bool WideFileExists(const std::string& name)
{
    struct stat st;
    // stat follows links, so a link to a file counts, and an empty name is refused before any call
    // is made.
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool WideRegularFileExists(const std::string& name)
{
    struct stat st;
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t WideFileSize(const std::string& name)
{
    if (!WideFileExists(name))
        return -1;
    struct stat st;
    if (::stat(WideExpandFileName(name).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

std::string WideExpandFileName(const std::string& name)
{
    if (name.empty())
        return name;
    std::string full = name;
    // When the current folder cannot be read it is empty, and the join makes the name "/" followed
    // by the name.
    if (full.front() != '/')
        full = WideIncludeTrailingBackslash(WideGetCurrentDir()) + full;

    std::vector<std::string> parts;
    size_t pos = 0;
    // Running until pos equals the size picks up the last segment: with current folder /home,
    // "a/../b/./c/" yields home, b and c, and the result "/home/b/c/".
    while (pos <= full.size()) {
        size_t next = full.find('/', pos);
        if (next == std::string::npos)
            next = full.size();
        std::string part = full.substr(pos, next - pos);
        if (part == "..") {
            // A ".." above the root is dropped, so "/.." becomes "/".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        pos = next + 1;
    }
    std::string result;
    for (const auto& part : parts)
        result += "/" + part;
    if (result.empty())
        return "/";
    // A name that ended in a separator keeps it.
    if (full.back() == '/')
        result += '/';
    return result;
}

std::string WideExtractFilePath(const std::string& name)
{
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string WideExtractFileName(const std::string& name)
{
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string WideIncludeTrailingBackslash(const std::string& path)
{
    if (!path.empty() && path.back() == '/')
        return path;
    return path + '/';
}

std::string WideGetCurrentDir()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return std::string(buffer.data());
        if (errno != ERANGE)
            return std::string();
        // ERANGE means the buffer was too small, so it doubles until the path fits.
        buffer.resize(buffer.size() * 2);
    }
}

bool WideSetCurrentDir(const std::string& dir) { return ::chdir(dir.c_str()) == 0; }

std::string WideGetEnvironmentVariable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

}  // namespace tessaro
