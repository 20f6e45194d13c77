// A program folder of the test's own: the libraries linked in, the shipped
// catalogue (and, when asked, the Old Film lines and the chime) copied, the
// working folders made, and the program pointed at it until the fixture goes.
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
    bool OldFilm = false;  // the shipped data/oldfilm.dat copied
    bool Chime = false;    // the shipped Complete.wav copied
    bool WorkFolders = true;  // Output, Snapshot and Merge made
    // The program folder as this subfolder of the scratch folder, which then
    // has room beside it.
    std::string Within;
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
        root_ = path_;
        if (!parts.Within.empty()) {
            path_ += parts.Within + "/";
            fs::create_directories(path_);
        }
        if (parts.Libraries)
            fs::create_directory_symlink(LibAVPath(), path_ + "LibAV");
        if (parts.Catalogue)
            fs::copy_file(BinPath() + "/format.dat", path_ + "format.dat");
        if (parts.OldFilm) {
            fs::create_directories(path_ + "data");
            fs::copy_file(BinPath() + "/data/oldfilm.dat", path_ + "data/oldfilm.dat");
        }
        if (parts.Chime)
            fs::copy_file(BinPath() + "/Complete.wav", path_ + "Complete.wav");
        if (parts.WorkFolders)
            for (const char* work : {"Output", "Snapshot", "Merge"})
                fs::create_directories(path_ + work);
        SetProgramFolder(path_);
    }
    ~TScratchProgramFolder()
    {
        SetProgramFolder("");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TScratchProgramFolder(const TScratchProgramFolder&) = delete;
    TScratchProgramFolder& operator=(const TScratchProgramFolder&) = delete;

    // The program folder, with a trailing "/".
    const std::string& Path() const { return path_; }
    // The scratch folder that holds it (the same without Within), with a trailing "/".
    const std::string& Root() const { return root_; }

private:
    std::string root_;
    std::string path_;
};

}  // namespace tessaro::test
