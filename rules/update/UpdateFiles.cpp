/*
 * Keeps each downloaded file as "<name>.part" in its target's folder and moves it into place.
 * Create checks that the folder's real path lies inside the program folder and holds the folder
 * open in dirFd_, and every later call names files relative to it. Write streams the data, Prepare
 * sets the mode and closes the file, and Replace swaps part and target, keeping the old file under
 * oldName_. Keep or PutBack then settles the swap, and prepared_, replaced_ and done_ enforce that
 * order.
 */
#include "rules/update/UpdateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "rules/update/UpdateSignature.h"

namespace tessaro {
namespace {

// Empty when realpath fails, for instance when the path does not exist; callers treat empty as
// outside.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// A match ends at a component boundary: with folder "/opt/t", "/opt/t/lib" is inside and "/opt/tx"
// is not; for "/" itself the prefix is just "/".
bool IsInside(const std::string& path, const std::string& folder)
{
    if (path == folder)
        return true;
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TReplaceCalls SystemReplaceCalls()
{
    TReplaceCalls calls;
    calls.RenameAt2 = [](int dirFd, const char* from, const char* to, unsigned flags) {
        return ::renameat2(dirFd, from, dirFd, to, flags);
    };
    calls.RenameAt = [](int dirFd, const char* from, const char* to) { return ::renameat(dirFd, from, dirFd, to); };
    calls.LinkAt = [](int dirFd, const char* from, const char* to) { return ::linkat(dirFd, from, dirFd, to, 0); };
    calls.AccessAt = [](int dirFd, const char* name, int mode, int flags) {
        return ::faccessat(dirFd, name, mode, flags);
    };
    return calls;
}

TReplaceCalls& ReplaceCalls()
{
    static TReplaceCalls calls = SystemReplaceCalls();
    return calls;
}

TUpdatePart::~TUpdatePart()
{
    // Discard still needs dirFd_ to delete or put back names, so the folder is closed only
    // afterwards.
    Discard();
    if (dirFd_ >= 0)
        ::close(dirFd_);
}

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
    // From here on a failure returns null with done_ still true, so the destructor only closes the
    // folder and deletes nothing.
    part->dirFd_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (part->dirFd_ < 0)
        return nullptr;
    // The folder may have been swapped since it was resolved.
    char resolved[PATH_MAX];
    // The descriptor's link names the folder actually opened, which must still be inside root; the
    // comparison is made only when readlink returns a name.
    const std::string self = "/proc/self/fd/" + std::to_string(part->dirFd_);
    const ssize_t length = ::readlink(self.c_str(), resolved, sizeof resolved - 1);
    if (length > 0 && !IsInside(std::string(resolved, static_cast<size_t>(length)), root))
        return nullptr;
    if (!part->TargetReplaceable())
        return nullptr;
    // A part left by an earlier run is only ever a name in our folder.
    for (const std::string& stale : {part->PartName(), part->AsideName()}) {
        struct stat st {};
        // Directories are left alone; a stale link is removed itself, not followed.
        if (::fstatat(part->dirFd_, stale.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            ::unlinkat(part->dirFd_, stale.c_str(), 0);
    }
    // O_EXCL and O_NOFOLLOW make creation fail if the name reappeared since the sweep; 0600 holds
    // until Prepare sets the final mode.
    part->fd_ =
        ::openat(part->dirFd_, part->PartName().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
        // head_ takes only bytes actually written, four at most: writes of 2 and then 3 bytes add
        // 2 and then 2.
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
        if (::close(fd_) != 0)
            writeFailed_ = true;
        fd_ = -1;
    }
    return !writeFailed_;
}

bool TUpdatePart::ReadAll(std::string& data) const
{
    // Reopens the part by name beside the target, so it works after Finish; a read error returns
    // false.
    const int fd = ::openat(dirFd_, PartName().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    data.clear();
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return got == 0;
}

unsigned TUpdatePart::CommitMode() const
{
    // An existing file keeps its mode; a new program gets the execute bits.
    mode_t mode = IsProgramContent(head_) ? 0755 : 0644;
    // For example, a new target starting with "#!" gets 0755, an existing regular file with 0600
    // keeps 0600, special bits included, and a link is not regular so it gets the content default.
    struct stat st {};
    if (dirFd_ >= 0 && ::fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    return mode;
}

bool TUpdatePart::BecomesProgram() const { return IsProgramContent(head_) || (CommitMode() & 0111) != 0; }

bool TUpdatePart::TargetReplaceable() const
{
    if (dirFd_ < 0)
        return false;
    const TReplaceCalls& calls = ReplaceCalls();
    // Both the part and the old file are names in this folder.
    if (calls.AccessAt(dirFd_, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    struct stat st {};
    // An absent target is replaceable; any other lookup error is not.
    if (::fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // A link itself is replaced, never the file it points at.
    if (S_ISLNK(st.st_mode))
        return true;
    return S_ISREG(st.st_mode) && calls.AccessAt(dirFd_, name_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool TUpdatePart::SharesNamesWith(const TUpdatePart& other) const
{
    struct stat mine {}, theirs {};
    // If either folder cannot be examined, the parts are taken to clash.
    if (::fstat(dirFd_, &mine) != 0 || ::fstat(other.dirFd_, &theirs) != 0)
        return true;
    if (mine.st_dev != theirs.st_dev || mine.st_ino != theirs.st_ino)
        return false;
    // Same folder: any name of one equal to any of the other's, e.g. targets "a" and "a.part" meet
    // on "a.part".
    for (const std::string& a : {name_, PartName(), AsideName()})
        for (const std::string& b : {other.name_, other.PartName(), other.AsideName()})
            if (a == b)
                return true;
    return false;
}

bool TUpdatePart::Prepare()
{
    if (prepared_)
        return true;
    if (done_ || fd_ < 0)
        return false;
    // The mode is set through the still open descriptor, then Finish closes it even when fchmod
    // failed.
    const bool moded = ::fchmod(fd_, static_cast<mode_t>(CommitMode())) == 0;
    if (!Finish() || !moded)
        return false;
    prepared_ = true;
    return true;
}

bool TUpdatePart::Replace()
{
    if (!prepared_ || done_ || replaced_)
        return false;
    const TReplaceCalls& calls = ReplaceCalls();
    struct stat st {};
    // No target: a plain rename, and oldName_ stays empty so PutBack deletes the new file.
    if (::fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || calls.RenameAt(dirFd_, PartName().c_str(), name_.c_str()) != 0)
            return false;
        oldName_.clear();
    } else if (calls.RenameAt2(dirFd_, PartName().c_str(), name_.c_str(), RENAME_EXCHANGE) == 0) {
        // The two names swapped: the old file waits under the part's name.
        oldName_ = PartName();
    } else {
        // Only these two mean the exchange is unsupported; any other error leaves the target
        // untouched.
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // The file system cannot swap names: the old file takes a second name
        // first, and the part then replaces the target in one step.
        if (calls.LinkAt(dirFd_, name_.c_str(), AsideName().c_str()) != 0)
            return false;
        // The link only added a name, so removing it on failure restores the folder exactly.
        if (calls.RenameAt(dirFd_, PartName().c_str(), name_.c_str()) != 0) {
            ::unlinkat(dirFd_, AsideName().c_str(), 0);
            return false;
        }
        oldName_ = AsideName();
    }
    replaced_ = true;
    return true;
}

void TUpdatePart::Keep()
{
    if (!replaced_)
        return;
    // With done_ set, Discard and the destructor do nothing more.
    if (!oldName_.empty())
        ::unlinkat(dirFd_, oldName_.c_str(), 0);
    replaced_ = false;
    done_ = true;
}

bool TUpdatePart::PutBack()
{
    if (!replaced_)
        return false;
    // The new file goes either way: the old one is renamed over it, or it is deleted when none
    // existed.
    const int result = oldName_.empty() ? ::unlinkat(dirFd_, name_.c_str(), 0)
                                        : ::renameat(dirFd_, oldName_.c_str(), dirFd_, name_.c_str());
    replaced_ = false;
    done_ = true;
    return result == 0;
}

bool TUpdatePart::Commit()
{
    if (!Prepare() || !Replace())
        return false;
    Keep();
    return true;
}

void TUpdatePart::Discard()
{
    // A replaced part is put back rather than deleted; otherwise the part is closed and removed
    // once, and done_ makes repeats no-ops.
    if (replaced_) {
        PutBack();
        return;
    }
    if (done_)
        return;
    Finish();
    ::unlinkat(dirFd_, PartName().c_str(), 0);
    done_ = true;
}

}  // namespace tessaro
