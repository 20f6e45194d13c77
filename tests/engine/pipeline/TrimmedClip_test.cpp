// A clip trimmed out of a source with B-frames that refer across its key
// frames: every output picture, through the last one, is the source's
// picture at its time and whole, in both clip modes (the start sought on the
// input, or decoded and left out on the output), with the end on and off a
// key frame.
#include <cmath>

#include "CountedPictures.h"
#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

using test::ReadCounted;
using test::TCountedPicture;
using test::TCountedReading;

enum class TClipMode { Accuracy, Speed };

struct TTrimCase {
    const char* clip;
    double fps;
    double start, end;  // seconds, on picture boundaries
    TClipMode mode;
    const char* name;
};

std::ostream& operator<<(std::ostream& os, const TTrimCase& c) { return os << c.name; }

// Whether a picture at or past End comes before a picture before End in the
// file's (decoding) order.
bool EndIsCrossedInDecodingOrder(const std::string& path, double end)
{
    AVFormatContext* opened = nullptr;
    if (OpenInputFile(&opened, path, nullptr, nullptr) < 0)
        return false;
    AVFormatContextInputPtr ic(opened);
    const int video = ff::av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacketPtr packet(ff::av_packet_alloc());
    bool pastSeen = false, crossed = false;
    while (!crossed && ff::av_read_frame(ic.get(), packet.get()) >= 0) {
        if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE) {
            const double t = packet->pts * av_q2d(ic->streams[video]->time_base);
            if (t >= end - 1e-6)
                pastSeen = true;
            else if (pastSeen)
                crossed = true;
        }
        ff::av_packet_unref(packet.get());
    }
    return crossed;
}

class TrimmedClipTest : public ::testing::TestWithParam<TTrimCase> {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

TEST_P(TrimmedClipTest, EveryPictureIsTheSourcesAtItsTimeThroughTheLast)
{
    const TTrimCase& c = GetParam();
    const std::string source = test::MediaPath(c.clip);
    const TCountedReading original = ReadCounted(source, true);
    ASSERT_TRUE(original.Opened);
    ASSERT_GT(original.Pictures.size(), 100u);

    ASSERT_TRUE(EndIsCrossedInDecodingOrder(source, c.end)) << "the clip no longer shows what the case is about";

    const std::string out = ScratchFile("trim", "trimmed.mp4");
    char start[32], length[32];
    std::snprintf(start, sizeof start, "%.3f", c.start);
    std::snprintf(length, sizeof length, "%.3f", c.end - c.start);
    TOptions inputOptions, outputOptions = {{"vcodec", "libx264"}, {"acodec", "aac"}, {"t", length}};
    if (c.mode == TClipMode::Speed)
        inputOptions.push_back({"ss", start});
    else
        outputOptions.push_back({"ss", start});
    JobRun run = RunJob({source}, inputOptions, out, outputOptions);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    EXPECT_TRUE(run.Job->Finished);

    const TCountedReading trimmed = ReadCounted(out, true);
    ASSERT_TRUE(trimmed.Opened);
    ASSERT_EQ(trimmed.Width, original.Width);
    ASSERT_EQ(trimmed.Height, original.Height);
    const int first = static_cast<int>(std::lround(c.start * c.fps));
    const int count = static_cast<int>(std::lround((c.end - c.start) * c.fps));
    EXPECT_EQ(static_cast<int>(trimmed.Pictures.size()), count);
    for (size_t n = 0; n < trimmed.Pictures.size(); ++n) {
        const TCountedPicture& picture = trimmed.Pictures[n];
        const int expected = first + static_cast<int>(n);
        SCOPED_TRACE(testing::Message() << "output picture " << n << " of " << trimmed.Pictures.size());
        EXPECT_EQ(picture.Number, expected);
        ASSERT_LT(expected, static_cast<int>(original.Pictures.size()));
        // Whole: as the source's picture, not a picture decoded without the
        // pictures it refers to.
        EXPECT_GT(LumaPsnr(picture.Luma, original.Pictures[expected].Luma), 30.0);
    }
}

// Key frames every 2 s (50 pictures at 25 fps, 60 at 30 fps). Each end lies
// where pictures before it refer to a picture past it: an H.264 picture
// after the end decoded ahead of the two before it; HEVC's open groups put
// the pictures before a key frame after it in decoding order.
const TTrimCase kTrimCases[] = {
    {"counted_h264.mp4", 25, 2.20, 4.40, TClipMode::Accuracy, "H264_EndOffKeyFrame_Accuracy"},
    {"counted_h264.mp4", 25, 2.20, 4.40, TClipMode::Speed, "H264_EndOffKeyFrame_Speed"},
    {"counted_hevc.mp4", 25, 2.20, 4.20, TClipMode::Accuracy, "Hevc_EndOffKeyFrame_Accuracy"},
    {"counted_hevc.mp4", 25, 2.20, 4.20, TClipMode::Speed, "Hevc_EndOffKeyFrame_Speed"},
    {"counted_hevc.mp4", 25, 1.20, 4.00, TClipMode::Accuracy, "Hevc_EndOnKeyFrame_Accuracy"},
    {"counted_hevc.mp4", 25, 1.20, 4.00, TClipMode::Speed, "Hevc_EndOnKeyFrame_Speed"},
    {"counted_hevc_10bit_portrait.mp4", 30, 2.20, 4.30, TClipMode::Accuracy, "Hevc10BitPortrait_EndOffKeyFrame_Accuracy"},
    {"counted_hevc_10bit_portrait.mp4", 30, 2.20, 4.30, TClipMode::Speed, "Hevc10BitPortrait_EndOffKeyFrame_Speed"},
    {"counted_hevc_10bit_portrait.mp4", 30, 1.20, 4.00, TClipMode::Accuracy, "Hevc10BitPortrait_EndOnKeyFrame_Accuracy"},
    {"counted_hevc_10bit_portrait.mp4", 30, 1.20, 4.00, TClipMode::Speed, "Hevc10BitPortrait_EndOnKeyFrame_Speed"},
};

INSTANTIATE_TEST_SUITE_P(Clips, TrimmedClipTest, ::testing::ValuesIn(kTrimCases),
                         [](const ::testing::TestParamInfo<TTrimCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro::pipeline_test
