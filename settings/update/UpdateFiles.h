// Where the downloaded files go and how they get there. A target lies in the
// program folder: its folder's real path must be inside the program folder's
// real path, and its last component is never followed (a symbolic link there
// is replaced, the file it points at is left alone). Each file is written to
// "<target>.part", created anew, and the parts are renamed over their targets
// only once the whole download is good; until then no existing file changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {

class TUpdatePart {
public:
    ~TUpdatePart();  // an uncommitted part is deleted
    TUpdatePart(const TUpdatePart&) = delete;
    TUpdatePart& operator=(const TUpdatePart&) = delete;

    // Opens "<folder><name>.part" below the program folder; null when the
    // target is outside it or the part cannot be created.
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
    // Renames the part over its target, with the mode of the file it replaces
    // (before Finish: the mode is set through the open file).
    bool Commit();
    void Discard();

private:
    TUpdatePart() = default;
    unsigned CommitMode() const;

    int dirFd_ = -1;
    int fd_ = -1;
    std::string name_;
    std::string targetPath_;
    int64_t size_ = 0;
    std::string head_;
    bool writeFailed_ = false;
    bool done_ = true;  // committed, discarded, or never created
};

}  // namespace tessaro
