// Where the downloaded files go and how they get there. A target lies in the
// program folder: its folder's real path must be inside the program folder's
// real path, and its last component is never followed (a symbolic link there
// is replaced, the file it points at is left alone). Each file is written to
// "<target>.part", created anew, and the parts replace their targets only
// once the whole download is good (InstallUpdate); until then no existing
// file changes. A replaced file stays aside until the replacement is kept or
// put back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {

// The file-system calls that replace targets, in one place so that tests can
// make one of them fail.
struct TReplaceCalls {
    std::function<int(int dirFd, const char* from, const char* to, unsigned flags)> RenameAt2;
    std::function<int(int dirFd, const char* from, const char* to)> RenameAt;
    std::function<int(int dirFd, const char* from, const char* to)> LinkAt;
    std::function<int(int dirFd, const char* name, int mode, int flags)> AccessAt;
};
TReplaceCalls& ReplaceCalls();
// The system's own calls.
TReplaceCalls SystemReplaceCalls();

class TUpdatePart {
public:
    ~TUpdatePart();  // a part not kept is deleted, a replaced target put back
    TUpdatePart(const TUpdatePart&) = delete;
    TUpdatePart& operator=(const TUpdatePart&) = delete;

    // Opens "<folder><name>.part" below the program folder; null when the
    // target is outside it, cannot be replaced (TargetReplaceable) or the part
    // cannot be created.
    static std::unique_ptr<TUpdatePart> Create(const std::string& programFolder, const std::string& folder,
                                               const std::string& name);

    bool Write(const char* data, size_t size);
    // Closes the file; false when a write failed.
    bool Finish();
    // The first bytes written, to tell a program by its content.
    const std::string& Head() const { return head_; }
    int64_t Size() const { return size_; }
    const std::string& TargetPath() const { return targetPath_; }
    // The part's whole content so far.
    bool ReadAll(std::string& data) const;
    // Whether the committed file will be executable: program content, or a
    // target that is executable now (it keeps its mode). Such files need a
    // signature whatever their first bytes say.
    bool BecomesProgram() const;

    // The target is absent, a regular file we may write or a link, in a
    // folder we may write.
    bool TargetReplaceable() const;
    // Whether the two parts would meet on one name while they replace their
    // targets (the same target, or one's target among the other's own files).
    bool SharesNamesWith(const TUpdatePart& other) const;
    // Gives the part the mode of the file it replaces and closes it; false
    // when a write failed.
    bool Prepare();
    // Puts the part in place of its target; the target's old file is kept
    // aside until Keep or PutBack. False leaves the target as it was.
    bool Replace();
    // After Replace: the old file is dropped.
    void Keep();
    // After Replace: the old file is back in its place, the new one gone.
    bool PutBack();

    // Prepare, Replace and Keep for a part on its own.
    bool Commit();
    void Discard();

private:
    TUpdatePart() = default;
    unsigned CommitMode() const;
    std::string PartName() const { return name_ + ".part"; }
    // Where the old file waits when the folder cannot swap two names.
    std::string AsideName() const { return name_ + ".old.part"; }

    int dirFd_ = -1;
    int fd_ = -1;
    std::string name_;
    std::string targetPath_;
    int64_t size_ = 0;
    std::string head_;
    bool writeFailed_ = false;
    bool prepared_ = false;
    bool done_ = true;       // kept, discarded, put back, or never created
    bool replaced_ = false;  // in place of its target, the old file aside
    std::string oldName_;    // where the old file is while replaced; empty when there was none
};

}  // namespace tessaro
