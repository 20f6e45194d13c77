// A batch of many more tasks than the process may open files for converts
// whole: a task opens its files when it starts and closes them when it ends.
// A program of its own, for it lowers the process's limit for all its tests.
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ConverterTestSupport.h"

namespace tessaro {

constexpr rlim_t kDescriptorLimit = 64;

namespace {

constexpr int kTasks = 200;

using test::ConverterTest;
using test::MediaPath;
using test::PumpUntil;

class DescriptorLimitTest : public ConverterTest {};

TEST_F(DescriptorLimitTest, TwoHundredTinyTasksConvertUnderALimitOfSixtyFourDescriptors)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_EQ(limit.rlim_cur, kDescriptorLimit);
    for (int i = 0; i < kTasks; ++i) {
        const int index = AddConvertibleTask("tiny_64x48.mp4", ".mp4");
        ASSERT_EQ(index, i) << converter->LastErrMsg;
    }
    // Nothing is written before a task starts.
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }, 600000));
    int finished = 0;
    for (const auto& t : Terminates())
        if (t.Info.TaskIndex >= 0) {
            EXPECT_TRUE(t.Info.Finished) << t.Info.TaskIndex << ": " << t.Info.ExceptionMsg;
            finished += t.Info.Finished;
        }
    EXPECT_EQ(finished, kTasks);
    for (int i = 0; i < kTasks; ++i)
        EXPECT_GT(std::filesystem::file_size(scratch + "/out" + std::to_string(i) + ".mp4"), 0u) << i;
}

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min(limit.rlim_max, tessaro::kDescriptorLimit);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
