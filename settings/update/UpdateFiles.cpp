/*
 * Stages each downloaded file as a ".part" beside its target and later renames it into place or
 * deletes it. Create checks the target folder against the program folder and holds a descriptor to
 * it; Write, ReadAll, Commit and Discard then work through that descriptor by name only. The done_
 * flag lets exactly one of Commit or Discard act, and the destructor discards whatever was not
 * committed.
 */
#include "settings/update/UpdateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <algorithm>
#include <cstdlib>

#include "settings/update/UpdateSignature.h"

namespace tessaro {
namespace {

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    // An empty result means the path could not be resolved, and Create treats that as outside.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool IsInside(const std::string& path, const std::string& folder)
{
    if (path == folder)
        return true;
    // The trailing slash keeps "/opt/app" from containing "/opt/apples"; the root folder already
    // ends in one.
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TUpdatePart::~TUpdatePart()
{
    Discard();
    if (dirFd_ >= 0)
        ::close(dirFd_);
}

// done_ becomes false only on the last step, so a Create that fails early never unlinks anything.
std::unique_ptr<TUpdatePart> TUpdatePart::Create(const std::string& programFolder, const std::string& folder,
                                                 const std::string& name)
{
    const std::string root = RealPath(programFolder);
    const std::string parent = RealPath(programFolder + folder);
    if (root.empty() || parent.empty() || !IsInside(parent, root))
        return nullptr;
    std::unique_ptr<TUpdatePart> part(new TUpdatePart);
    part->name_ = name;
    part->targetPath_ = programFolder + folder + name;
    part->dirFd_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (part->dirFd_ < 0)
        return nullptr;
    // The folder may have been swapped since it was resolved.
    char resolved[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(part->dirFd_);
    const ssize_t length = ::readlink(self.c_str(), resolved, sizeof resolved - 1);
    if (length > 0 && !IsInside(std::string(resolved, static_cast<size_t>(length)), root))
        return nullptr;
    const std::string partName = name + ".part";
    // A part left by an earlier run is only ever a name in our folder.
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW means a leftover symbolic link named like the part is removed itself,
    // not the file it points at.
    if (::fstatat(part->dirFd_, partName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        ::unlinkat(part->dirFd_, partName.c_str(), 0);
    // O_EXCL with O_NOFOLLOW makes the part a new file, so nothing written lands in an existing
    // file.
    part->fd_ = ::openat(part->dirFd_, partName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (part->fd_ < 0)
        return nullptr;
    part->done_ = false;
    return part;
}

bool TUpdatePart::Write(const char* data, size_t size)
{
    while (size > 0 && !writeFailed_) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            writeFailed_ = true;
            break;
        }
        // Only the first four bytes are kept. With two already held and 10 written, two more are
        // appended.
        if (head_.size() < 4)
            head_.append(data, std::min<size_t>(4 - head_.size(), static_cast<size_t>(written)));
        data += written;
        size -= static_cast<size_t>(written);
        size_ += written;
    }
    return !writeFailed_;
}

bool TUpdatePart::Finish()
{
    if (fd_ >= 0) {
        // A failed close counts as a failed write, so data lost at close still makes Finish report
        // failure.
        if (::close(fd_) != 0)
            writeFailed_ = true;
        fd_ = -1;
    }
    return !writeFailed_;
}

bool TUpdatePart::ReadAll(std::string& data) const
{
    const std::string partName = name_ + ".part";
    const int fd = ::openat(dirFd_, partName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    data.clear();
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    // Zero from the last read means end of file; a read error makes this false.
    return got == 0;
}

unsigned TUpdatePart::CommitMode() const
{
    // An existing file keeps its mode; a new program gets the execute bits.
    mode_t mode = IsProgramContent(head_) ? 0755 : 0644;
    struct stat st {};
    // Without following links, a symbolic link target falls back to the default mode.
    if (dirFd_ >= 0 && ::fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    return mode;
}

bool TUpdatePart::BecomesProgram() const { return IsProgramContent(head_) || (CommitMode() & 0111) != 0; }

bool TUpdatePart::Commit()
{
    if (done_ || fd_ < 0)
        return false;
    // The mode is set while the descriptor is still open, so Finish must come after it. If the
    // rename fails, done_ stays false and the destructor deletes the part.
    if (::fchmod(fd_, static_cast<mode_t>(CommitMode())) != 0 || !Finish())
        return false;
    if (::renameat(dirFd_, (name_ + ".part").c_str(), dirFd_, name_.c_str()) != 0)
        return false;
    done_ = true;
    return true;
}

void TUpdatePart::Discard()
{
    if (done_)
        return;
    Finish();
    ::unlinkat(dirFd_, (name_ + ".part").c_str(), 0);
    done_ = true;
}

}  // namespace tessaro
