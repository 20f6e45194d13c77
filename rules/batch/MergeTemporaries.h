// The merge members' temporary files ("Merge_Temp...") in the "Merge" folder
// beside the program, which every running copy of the program shares (one
// per runtime folder or user). A copy that plans temporaries claims them in
// an owner file of its own in that folder (".Merge_Temp_owner.XXXXXX"), which
// it holds locked (flock) until its temporaries are gone; the kernel drops the
// lock of a copy that died. A temporary that no live owner claims is stale
// (its join was killed midway) and goes at the next start or join.
// Claim may be called from any thread; the rest on the owner's one.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tessaro {

// The beginning of every temporary's file name.
inline constexpr char kMergeTempPrefix[] = "Merge_Temp";

class TMergeTemporaries {
public:
    // Folder ends with "/".
    explicit TMergeTemporaries(std::string folder);
    // The claims go with their owner.
    ~TMergeTemporaries();
    TMergeTemporaries(const TMergeTemporaries&) = delete;
    TMergeTemporaries& operator=(const TMergeTemporaries&) = delete;

    // Path, a file of the folder not made yet, is this copy's from now on.
    // Nothing for a file of another folder.
    void Claim(const std::string& path);
    // The batch's temporaries are gone: nothing is claimed any more.
    void ReleaseAll();
    // Removes every temporary of the folder that no running copy claims (an
    // owner file that cannot be read keeps them all); the paths removed.
    std::vector<std::string> RemoveStale();

private:
    bool OpenOwnerFile();
    void CloseOwnerFile();

    const std::string folder_;
    std::mutex lock_;
    // Guarded by lock_.
    int ownerFd_ = -1;
    std::string ownerPath_;
    std::set<std::string> claimed_;  // file names
};

}  // namespace tessaro
