// Files as phones, cameras, broadcasts and screen recorders write them,
// through the window's own path (the file added and probed, the profile
// applied, the batch started): every output converts, is 8-bit 4:2:0 in
// limited range, upright with no rotation left, shows the source's shape
// between black bars, and keeps its flashes with their beeps.
#include "support/window/BatchWindowFixture.h"

#include <cmath>

#include "support/MarkedClip.h"

namespace tessaro::test {
namespace {

struct TMarkedCase {
    const char* clip;
    double shownAspect;  // the upright picture's width over height as players show it
};

// The clip maker's marked clips.
const TMarkedCase kClips[] = {
    {"marked_h264_10bit.mp4", 16.0 / 9},
    {"marked_prores_422_10bit.mov", 16.0 / 9},
    {"marked_h264_444.mp4", 16.0 / 9},
    {"marked_mjpeg_full_range.avi", 4.0 / 3},
    {"marked_rotate_90.mp4", 9.0 / 16},
    {"marked_rotate_180.mp4", 16.0 / 9},
    {"marked_rotate_270.mp4", 9.0 / 16},
    {"marked_hdv_shape.m2ts", 16.0 / 9},
    {"marked_pal_wide.mpg", 16.0 / 9},
    {"marked_qcif_12_11.3gp", 4.0 / 3},
    {"marked_25fps.mp4", 4.0 / 3},
    {"marked_23976fps.mp4", 4.0 / 3},
    {"marked_5994fps.mp4", 4.0 / 3},
    {"marked_variable_rate.mkv", 4.0 / 3},
    {"marked_container_aspect.mkv", 16.0 / 9},
};

std::string BaseName(const std::string& clip) { return clip.substr(0, clip.find_last_of('.')); }

// What a user sees of one converted clip against its source.
void CheckConversion(const TMarkedCase& c, const TTree& task, const std::string& outputFolder)
{
    EXPECT_EQ(task.State, "Done");
    const TMarkedReading source = ReadMarkedClip(MediaPath(c.clip));
    const TMarkedReading out = ReadMarkedClip(outputFolder + BaseName(c.clip) + "_(new)" + task.Extension);
    ASSERT_TRUE(source.Opened);
    ASSERT_TRUE(out.Opened);
    ASSERT_GT(out.FrameRate, 0) << "no picture stream";

    // Pixels a device plays, in their levels.
    EXPECT_EQ(out.PixelFormat, AV_PIX_FMT_YUV420P) << ff::av_get_pix_fmt_name(AVPixelFormat(out.PixelFormat));
    EXPECT_NE(out.ColorRange, AVCOL_RANGE_JPEG);
    EXPECT_NEAR(out.WhiteLuma, 235, 5);
    if (out.HasBars) {
        EXPECT_GE(out.BarLumaMin, 14);
        EXPECT_LE(out.BarLumaMax, 19);
    }

    // Upright, in the profile's frame with square pixels, the picture in its own shape.
    EXPECT_FALSE(out.HasDisplayMatrix);
    EXPECT_EQ(out.Width, task.Width);
    EXPECT_EQ(out.Height, task.Height);
    EXPECT_NEAR(out.PixelAspect(), 1.0, 1e-6);
    EXPECT_NEAR(out.ActiveAspect() / c.shownAspect, 1.0, 0.02)
        << out.ActiveRight - out.ActiveLeft << "x" << out.ActiveBottom - out.ActiveTop;
    EXPECT_GT(out.MarkerX, 0);
    EXPECT_LT(out.MarkerX, 0.35);
    EXPECT_GT(out.MarkerY, 0);
    EXPECT_LT(out.MarkerY, 0.35);

    // Each flash keeps its beep: the source's offset within half an output picture.
    const std::vector<double> before = source.FlashToBeep();
    const std::vector<double> after = out.FlashToBeep();
    ASSERT_GE(before.size(), 2u);
    ASSERT_EQ(after.size(), before.size());
    const double halfPicture = 0.5 / out.FrameRate;
    for (size_t k = 0; k < before.size(); ++k)
        EXPECT_LE(std::fabs(after[k] - before[k]), halfPicture + 0.001)
            << "second " << k << ": source " << before[k] * 1000 << " ms, output " << after[k] * 1000 << " ms";
}

class MarkedClipConversionTest : public BatchWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MarkedClipConversionTest, ConvertsUprightInItsShapeInDeviceLevelsAndInSync)
{
    std::vector<std::string> names;
    for (const TMarkedCase& c : kClips)
        names.push_back(c.clip);
    AddFiles(names);
    ASSERT_EQ(form->Tree1->RootCount(), static_cast<int>(std::size(kClips)));
    for (size_t i = 0; i < std::size(kClips); ++i)
        ApplyProfileTo(Task(static_cast<int>(i)), GetParam());
    Form_Preferences->ComboBox1->setCurrentIndex(1);  // Exit: closes the window when done
    StartBatch();
    form->Timer_close->stop();
    EXPECT_TRUE(script->Messages().empty());
    for (size_t i = 0; i < std::size(kClips); ++i) {
        SCOPED_TRACE(kClips[i].clip);
        CheckConversion(kClips[i], Task(static_cast<int>(i)), OutputFolder());
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, MarkedClipConversionTest,
                         ::testing::Values("H.264 MP4 Video (*.mp4)", "PlayBook H.264 Video (*.mp4)",
                                           "MPEG-4 MP4 Video (*.mp4)"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             return name.rfind("H.264 MP4", 0) == 0      ? std::string("CommonH264")
                                    : name.rfind("PlayBook", 0) == 0     ? std::string("PlayBookH264")
                                                                         : std::string("CommonMpeg4");
                         });

}  // namespace
}  // namespace tessaro::test
