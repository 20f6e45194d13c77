// The hook's pictures come from buffers the job keeps: a steady run of frames
// makes no picture buffer per frame, in either body.
#include <atomic>

#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

std::atomic<int> videoBuffersMade{0};
decltype(ff::av_frame_get_buffer) realGetBuffer = nullptr;

int CountingGetBuffer(AVFrame* frame, int align)
{
    if (frame->width > 0 && frame->height > 0)
        ++videoBuffersMade;
    return realGetBuffer(frame, align);
}

TEST(HookBuffersTest, ASteadyRunMakesNoPictureBufferPerFrame)
{
    test::BindConverterLibraries();
    for (const bool pipelined : {true, false}) {
        SCOPED_TRACE(pipelined ? "pipelined" : "single-thread");
        // ffvhuff encodes on frame threads and holds each picture while it
        // works, so the hook's last picture is often still held when the
        // next one comes; the output keeps the source's size, so the encoder
        // gets the hook's own picture.
        const std::string out = ScratchFile("hookbuffers", "edited.avi");
        JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                            {{"vcodec", "ffvhuff"}, {"an", "1"}}, false, false);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        int calls = 0;
        run.Job->HookCallback = [&](TCustomFFmpeg*, TBitmap* bitmap, int, int64_t, bool& update, bool&) {
            ++calls;
            bitmap->FillRect({0, 0, 16, 16}, 0xFFFFFF);
            update = true;
        };
        run.Job->PipelinedBody = pipelined;
        realGetBuffer = ff::av_frame_get_buffer;
        videoBuffersMade = 0;
        ff::av_frame_get_buffer = &CountingGetBuffer;
        run.Job->Start(false);
        ff::av_frame_get_buffer = realGetBuffer;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        ASSERT_EQ(calls, 60);
        // A few buffers are made while the stages and the encoder fill up,
        // none after.
        EXPECT_LE(videoBuffersMade.load(), 4);
    }
}

}  // namespace
}  // namespace tessaro::pipeline_test
