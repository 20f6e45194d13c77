// An output's name was free when its task was planned and is taken when the
// task creates it (another program's file, or on a volume that ignores case
// a name that is the same file there): the task takes the owner's next name.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ConverterTestSupport.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using test::ConverterTest;
using test::MediaPath;
using test::PumpUntil;

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RunTimeOutputNameTest : public ConverterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RunTimeOutputNameTest, ATakenNameGivesWayToTheOwnersNextOrFailsWithoutOne)
{
    const bool withNextName = GetParam();
    const std::string planned = scratch + "/clip_(new).avi";
    const std::string next = scratch + "/clip_(new_1).avi";
    if (withNextName)
        converter->NextOutputName = [&](const std::string& taken) {
            return taken == planned ? next : std::string();
        };
    const int index = converter->AddTask(MediaPath("mpeg4_mp3.avi"), nullptr);
    ASSERT_EQ(index, 0) << converter->LastErrMsg;
    TOutputOptions options;
    InitOutputOptions(options);
    ASSERT_TRUE(converter->SetOutputFile(index, planned, &options)) << converter->LastErrMsg;
    // Taken between the plan and the run; it is not the task's to replace.
    std::ofstream(planned) << "someone else's";

    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }, 60000));
    EXPECT_EQ(Contents(planned), "someone else's");
    const TTerminateInfo ended = Terminates().front().Info;
    TOutputOptions after;
    converter->GetOutputOptions(index, 0, after);
    if (withNextName) {
        EXPECT_TRUE(ended.Finished);
        EXPECT_FALSE(ended.Exception) << ended.ExceptionMsg;
        EXPECT_EQ(after.FileName, next);
        EXPECT_GT(fs::file_size(next), 0u);
    } else {
        EXPECT_TRUE(ended.Exception);
        EXPECT_EQ(after.FileName, planned);
        EXPECT_FALSE(fs::exists(next));
    }
}

INSTANTIATE_TEST_SUITE_P(Owner, RunTimeOutputNameTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "NamesTheNext" : "NamesNone");
                         });

}  // namespace
}  // namespace tessaro
