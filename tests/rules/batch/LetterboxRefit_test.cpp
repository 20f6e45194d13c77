// The engine fits a picture that changes size midway by its own arithmetic,
// and takes a task's bars for a fit only when that arithmetic gives them: it
// must give the task's letterbox for every source and frame.
#include <gtest/gtest.h>

#include "engine/transcode/pipeline/PictureFit.h"
#include "rules/batch/TaskOptions.h"

namespace tessaro {
namespace {

TEST(LetterboxRefit, EngineFitGivesTheTasksLetterbox)
{
    const AVRational pixelAspects[] = {{1, 1}, {4, 3}, {64, 45}, {16, 15}, {12, 11}, {8, 9}};
    const int frames[][2] = {{640, 480}, {320, 240}, {1024, 600}, {480, 272}, {176, 144}, {240, 320}, {1280, 720}};
    int compared = 0;
    for (int sw = 96; sw <= 1920; sw += 104)
        for (int sh = 64; sh <= 1080; sh += 62)
            for (AVRational sar : pixelAspects)
                for (auto& frame : frames) {
                    const TLetterbox box = ComputeLetterbox(sw, sh, frame[0], frame[1], av_q2d(sar));
                    const TPictureFit fit = FitPicture(sw, sh, sar, frame[0], frame[1], AVRational{1, 1});
                    ASSERT_EQ((TPictureFit{box.PadTop, box.PadBottom, box.PadLeft, box.PadRight}), fit)
                        << sw << "x" << sh << " pixels " << sar.num << ":" << sar.den << " into " << frame[0] << "x"
                        << frame[1];
                    ++compared;
                }
    EXPECT_GT(compared, 10000);
}

// A frame of non-square pixels (an aspect asked for) counts the picture in its own pixels.
TEST(LetterboxRefit, FramePixelAspectCounts)
{
    // 16:9 into 640x480 shown 16:9 (pixels 4:3): it fills the frame.
    EXPECT_EQ(FitPicture(1280, 720, {1, 1}, 640, 480, {4, 3}), TPictureFit{});
    // 4:3 into the same frame: bars left and right, 3/4 of the width left.
    EXPECT_EQ(FitPicture(640, 480, {1, 1}, 640, 480, {4, 3}), (TPictureFit{0, 0, 80, 80}));
}

}  // namespace
}  // namespace tessaro
