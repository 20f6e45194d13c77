// A program folder of the test's own: the libraries linked in, the shipped
// catalogue copied, the working folders made, and the program pointed at it
// until the fixture goes.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "TestMedia.h"
#include "platform/core/ProgramFolder.h"

namespace tessaro::test {

struct TProgramFolderParts {
    bool Libraries = true;  // LibAV linked in
    bool Catalogue = true;  // the shipped format.dat copied
    // In the build's scratch folder rather than tmpfs: a hard link to the
    // built program needs the same file system.
    bool OnBuildDisk = false;
};

class TScratchProgramFolder {
public:
    explicit TScratchProgramFolder(const std::string& hint, TProgramFolderParts parts = {})
    {
        namespace fs = std::filesystem;
        // tmpfs when there is one: every ini write syncs the file.
        if (!parts.OnBuildDisk && fs::exists("/dev/shm")) {
            static std::atomic<int> counter{0};
            path_ = "/dev/shm/tessaro_" + hint + "_" + std::to_string(::getpid()) + "_" +
                    std::to_string(counter++) + "/";
            fs::remove_all(path_);
            fs::create_directories(path_);
        } else {
            path_ = MakeScratchFolder(hint) + "/";
        }
        if (parts.Libraries)
            fs::create_directory_symlink(LibAVPath(), path_ + "LibAV");
        if (parts.Catalogue)
            fs::copy_file(BinPath() + "/format.dat", path_ + "format.dat");
        for (const char* work : {"Output", "Snapshot", "Merge"})
            fs::create_directories(path_ + work);
        SetProgramFolder(path_);
    }
    ~TScratchProgramFolder()
    {
        SetProgramFolder("");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TScratchProgramFolder(const TScratchProgramFolder&) = delete;
    TScratchProgramFolder& operator=(const TScratchProgramFolder&) = delete;

    // With a trailing "/".
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace tessaro::test
