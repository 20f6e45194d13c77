// Time stamps no real picture has: an AVI whose time base makes each of its
// 16 pictures last 194 days would fill a constant-rate output with hundreds
// of millions of copies. The job fails at once, says why, and leaves no file.
#include <sys/stat.h>

#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

class AbsurdTimesTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

TEST_F(AbsurdTimesTest, AMonthsLongPictureFailsTheJobFastWithAMessageAndNoFile)
{
    const std::string source = test::MediaPath("months_long.avi");
    for (const char* name : {"out.mp4", "out.avi"}) {
        SCOPED_TRACE(name);
        const std::string out = ScratchFile("absurd", name);
        JobRun run = RunJob({source}, {}, out, {{"vcodec", "mpeg4"}, {"r", "25"}}, false, false);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        TCustomFFmpeg& job = *run.Job;
        TConvertThread* thread = job.Start(true);
        ASSERT_NE(thread, nullptr);
        thread->Start();
        // A hang guard: the job fails at its first picture.
        const bool ended = job.JobEndedEvent->WaitFor(30000) == TWaitResult::wrSignaled;
        if (!ended)
            job.Stop(true);
        ASSERT_TRUE(ended) << "still converting after 30 s";
        EXPECT_TRUE(job.ExceptionRaised);
        EXPECT_FALSE(job.Finished);
        EXPECT_NE(job.ExceptionMsg.find(source), std::string::npos) << "[" << job.ExceptionMsg << "]";
        EXPECT_NE(job.ExceptionMsg.find("194 days"), std::string::npos) << job.ExceptionMsg;
        EXPECT_EQ(job.Failure.Kind, TFailureKind::fkInput);
        struct stat st {};
        EXPECT_NE(stat(out.c_str(), &st), 0) << "the output is still there, " << st.st_size << " bytes";
    }
}

}  // namespace
}  // namespace tessaro::pipeline_test
