// The merge temporaries of the copies of the program that share one "Merge"
// folder: what a running copy claims stays, what a copy killed midway or an
// older run left goes.
#include "rules/batch/MergeTemporaries.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "TestMedia.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

void MakeFile(const std::string& path) { std::ofstream(path) << "part"; }

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

size_t OwnerFiles(const std::string& folder)
{
    size_t count = 0;
    for (const std::string& name : Entries(folder))
        count += name.rfind(".Merge_Temp_owner.", 0) == 0;
    return count;
}

TEST(MergeTemporariesTest, OnlyWhatNoRunningCopyClaimsIsRemoved)
{
    const std::string folder = test::MakeScratchFolder("merge_temporaries") + "/";
    // A copy killed during its join: its owner file and its claimed part stay behind.
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        TMergeTemporaries copy(folder);
        copy.Claim(folder + "Merge_Temp_(new_2).mp4");
        MakeFile(folder + "Merge_Temp_(new_2).mp4");
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Another copy that runs its join now (from another runtime folder).
    TMergeTemporaries running(folder);
    running.Claim(folder + "Merge_Temp_(new).mp4");
    MakeFile(folder + "Merge_Temp_(new).mp4");
    // Left by a run before owners were kept, and things that are no temporaries.
    MakeFile(folder + "Merge_Temp_(new_1).mp4");
    MakeFile(folder + "unrelated.mp4");
    fs::create_directory(folder + "Merge_Temp_folder");
    // This copy's own, claimed before it is made.
    TMergeTemporaries own(folder);
    own.Claim(folder + "Merge_Temp_(new_3).mp4");
    MakeFile(folder + "Merge_Temp_(new_3).mp4");
    own.Claim("/elsewhere/Merge_Temp_(new_4).mp4");  // not of this folder: no claim
    ASSERT_EQ(OwnerFiles(folder), 3u);

    const std::vector<std::string> removed = own.RemoveStale();
    EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
              (std::set<std::string>{folder + "Merge_Temp_(new_1).mp4", folder + "Merge_Temp_(new_2).mp4"}));
    std::set<std::string> left = Entries(folder);
    EXPECT_EQ(left.count("Merge_Temp_(new).mp4"), 1u);
    EXPECT_EQ(left.count("Merge_Temp_(new_3).mp4"), 1u);
    EXPECT_EQ(left.count("unrelated.mp4"), 1u);
    EXPECT_EQ(left.count("Merge_Temp_folder"), 1u);
    EXPECT_EQ(OwnerFiles(folder), 2u) << "the killed copy's owner file goes";

    // The running copy sees this one's part as claimed too.
    EXPECT_TRUE(running.RemoveStale().empty());
    // Once this copy's batch has removed its parts, nothing of it is claimed.
    fs::remove(folder + "Merge_Temp_(new_3).mp4");
    own.ReleaseAll();
    EXPECT_EQ(OwnerFiles(folder), 1u);
    MakeFile(folder + "Merge_Temp_(new_3).mp4");
    EXPECT_EQ(running.RemoveStale(), std::vector<std::string>{folder + "Merge_Temp_(new_3).mp4"});
}

TEST(MergeTemporariesTest, AnOwnerGoneLeavesNoOwnerFile)
{
    const std::string folder = test::MakeScratchFolder("merge_owner") + "/";
    {
        TMergeTemporaries own(folder);
        EXPECT_EQ(OwnerFiles(folder), 0u) << "made only with the first claim";
        own.Claim(folder + "Merge_Temp_(new).mp4");
        EXPECT_EQ(OwnerFiles(folder), 1u);
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace tessaro
