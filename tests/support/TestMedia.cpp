/*
 * Returns the folders that the build passes in as macros, and creates fresh scratch folders under
 * the build's scratch area.
 */
#include "TestMedia.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace tessaro::test {

std::string BinPath() { return TESSARO_TEST_BIN_DIR; }

std::string LibAVPath() { return std::string(TESSARO_TEST_BIN_DIR) + "/LibAV"; }

std::string MediaFolder() { return TESSARO_TEST_MEDIA_DIR; }

std::string MediaPath(const std::string& name) { return MediaFolder() + "/" + name; }

std::string MakeScratchFolder(const std::string& hint)
{
    // The counter together with the pid keeps names unique per call and per process. remove_all
    // clears any leftover folder of the same name first.
    static std::atomic<int> counter{0};
    std::filesystem::path folder = std::filesystem::path(TESSARO_TEST_SCRATCH_DIR) /
                                   (hint + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

}  // namespace tessaro::test
