#include "rules/batch/MergeTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tessaro {
namespace {

constexpr char kOwnerPrefix[] = ".Merge_Temp_owner.";

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The file names an owner file lists, one a line.
std::set<std::string> NamesIn(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    std::set<std::string> names;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        names.insert(text.substr(start, end - start));
    return names;
}

}  // namespace

TMergeTemporaries::TMergeTemporaries(std::string folder) : folder_(std::move(folder)) {}

TMergeTemporaries::~TMergeTemporaries()
{
    std::lock_guard lock(lock_);
    CloseOwnerFile();
}

bool TMergeTemporaries::OpenOwnerFile()
{
    if (ownerFd_ >= 0)
        return true;
    for (int tries = 0; tries < 8; ++tries) {
        std::string path = folder_ + kOwnerPrefix + "XXXXXX";
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        // Another copy may have taken the file for a dead owner's before the
        // lock held it, and removed it: then a new one.
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            // Other users' copies read it too.
            ::fchmod(fd, 0644);
            ownerFd_ = fd;
            ownerPath_ = path;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void TMergeTemporaries::CloseOwnerFile()
{
    if (ownerFd_ < 0)
        return;
    // Unlinked while still locked: no one takes it for a dead owner's first.
    ::unlink(ownerPath_.c_str());
    ::close(ownerFd_);
    ownerFd_ = -1;
    ownerPath_.clear();
}

void TMergeTemporaries::Claim(const std::string& path)
{
    if (path.size() <= folder_.size() || path.compare(0, folder_.size(), folder_) != 0)
        return;
    const std::string name = path.substr(folder_.size());
    if (name.find('/') != std::string::npos || name.find('\n') != std::string::npos)
        return;
    std::lock_guard lock(lock_);
    if (claimed_.count(name) || !OpenOwnerFile())
        return;
    claimed_.insert(name);
    // One write of the whole line: a reader sees it whole or not at all
    // before the file it names is made.
    const std::string line = name + "\n";
    struct stat st {};
    if (::fstat(ownerFd_, &st) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(ownerFd_, line.data(), line.size(), st.st_size);
    }
}

void TMergeTemporaries::ReleaseAll()
{
    std::lock_guard lock(lock_);
    claimed_.clear();
    CloseOwnerFile();
}

std::vector<std::string> TMergeTemporaries::RemoveStale()
{
    // The folder is listed before the owners are read: a temporary made after
    // the listing is not looked at, and one made before it was claimed first.
    std::vector<std::string> temporaries, owners;
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr)
        return {};
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (StartsWith(name, kOwnerPrefix))
            owners.push_back(name);
        else if (StartsWith(name, kMergeTempPrefix))
            temporaries.push_back(name);
    }
    ::closedir(dir);

    std::set<std::string> claimed;
    {
        std::lock_guard lock(lock_);
        claimed = claimed_;
        for (const std::string& owner : owners) {
            const std::string path = folder_ + owner;
            if (path == ownerPath_)
                continue;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) {
                if (errno == ENOENT)
                    continue;  // its owner has just let go
                return {};     // an owner we cannot read: its claims are unknown
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // Its copy is gone: so are its claims.
                ::unlink(path.c_str());
            } else {
                const std::set<std::string> names = NamesIn(fd);
                claimed.insert(names.begin(), names.end());
            }
            ::close(fd);
        }
    }
    std::vector<std::string> removed;
    for (const std::string& name : temporaries) {
        if (claimed.count(name))
            continue;
        const std::string path = folder_ + name;
        struct stat st {};
        // Only files: a folder or a link of that name is no one's temporary.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            removed.push_back(path);
    }
    return removed;
}

}  // namespace tessaro
