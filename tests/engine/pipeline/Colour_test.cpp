// Colours through a conversion: every video output carries its matrix,
// primaries, transfer and range, and a player that reads them (or, where the
// file cannot carry them, reads the picture as untagged) sees the source's
// colours. HDR sources become SDR on 8-bit outputs. A picture that changes
// size or shape midway keeps its own shape.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "ColourReading.h"
#include "engine/codec/ColourDescription.h"
#include "engine/transcode/pipeline/OutputColour.h"
#include "engine/transcode/pipeline/SdrMapper.h"
#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

using test::ColourBarPatches;
using test::ReadActivePictures;
using test::ReadShownColours;
using test::TShownColours;

class ColourTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

struct TColourCase {
    const char* Name;
    const char* Clip;
    const char* OutputName;  // its extension picks the container
    TOptions Options;
    // Where the file keeps its tags, the matrix they must name.
    AVColorSpace TaggedMatrix;
};

const TColourCase kColourCases[] = {
    {"Bt709HdToSdH264Mp4", "colour_bt709_1080p.mp4", "out.mp4",
     {{"vcodec", "libx264"}, {"s", "640x360"}, {"b", "4000000"}}, AVCOL_SPC_BT709},
    {"Bt709HdToSdMpeg4Avi", "colour_bt709_1080p.mp4", "out.avi",
     {{"vcodec", "mpeg4"}, {"s", "640x360"}, {"qscale", "2"}}, AVCOL_SPC_UNSPECIFIED},
    {"Bt709HdToDvdMpeg2", "colour_bt709_1080p.mp4", "out.mpg",
     {{"vcodec", "mpeg2video"}, {"s", "720x576"}, {"qscale", "2"}}, AVCOL_SPC_BT709},
    {"Bt601SdToHdH264Mp4", "colour_bt601_576p.mp4", "out.mp4",
     {{"vcodec", "libx264"}, {"s", "1280x720"}, {"b", "4000000"}}, AVCOL_SPC_BT470BG},
    {"Bt601SdToHdMpeg4Avi", "colour_bt601_576p.mp4", "out.avi",
     {{"vcodec", "mpeg4"}, {"s", "1280x720"}, {"qscale", "2"}}, AVCOL_SPC_UNSPECIFIED},
    {"RgbToHdH264Mp4", "colour_rgb_720p.mkv", "out.mp4",
     {{"vcodec", "libx264"}, {"s", "1280x720"}, {"b", "4000000"}}, AVCOL_SPC_BT709},
    {"RgbToSdH264Mp4", "colour_rgb_720p.mkv", "out.mp4",
     {{"vcodec", "libx264"}, {"s", "480x272"}, {"b", "4000000"}}, AVCOL_SPC_SMPTE170M},
    {"Bt709HdToSdFlv", "colour_bt709_1080p.mp4", "out.flv",
     {{"vcodec", "flv"}, {"s", "480x272"}, {"qscale", "2"}}, AVCOL_SPC_UNSPECIFIED},
    {"UntaggedHdToSdH264Mp4", "colour_untagged_1080p.mp4", "out.mp4",
     {{"vcodec", "libx264"}, {"s", "640x360"}, {"b", "4000000"}}, AVCOL_SPC_BT709},
    {"FullRangeSdToHdH264Mp4", "colour_full_range_480p.mp4", "out.mp4",
     {{"vcodec", "libx264"}, {"s", "1280x720"}, {"b", "4000000"}}, AVCOL_SPC_SMPTE170M},
    {"FullRangeSdToHdWmv", "colour_full_range_480p.mp4", "out.wmv",
     {{"vcodec", "wmv2"}, {"s", "1280x720"}, {"qscale", "2"}}, AVCOL_SPC_UNSPECIFIED},
    // The same through the filter graph a task's own filters bring.
    {"Bt709HdToSdMpeg4AviThroughFilters", "colour_bt709_1080p.mp4", "out.avi",
     {{"vcodec", "mpeg4"}, {"s", "640x360"}, {"qscale", "2"}, {"vfilters", "null"}}, AVCOL_SPC_UNSPECIFIED},
    {"Bt601SdToHdH264Mp4ThroughFilters", "colour_bt601_576p.mp4", "out.mp4",
     {{"vcodec", "libx264"}, {"s", "1280x720"}, {"b", "4000000"}, {"vfilters", "null"}}, AVCOL_SPC_BT470BG},
    {"FullRangeSdToHdWmvThroughFilters", "colour_full_range_480p.mp4", "out.wmv",
     {{"vcodec", "wmv2"}, {"s", "1280x720"}, {"qscale", "2"}, {"vfilters", "null"}}, AVCOL_SPC_UNSPECIFIED},
};

// What a conversion must show of the bars: the source's colours within a few
// levels, the tags the file keeps complete, limited range.
void ExpectSourceColours(const TShownColours& source, const TShownColours& out, AVColorSpace taggedMatrix,
                         double tolerance)
{
    ASSERT_TRUE(source.Opened);
    ASSERT_TRUE(out.Opened);
    ASSERT_EQ(out.Patches.size(), source.Patches.size());
    EXPECT_EQ(out.Matrix, taggedMatrix);
    if (taggedMatrix != AVCOL_SPC_UNSPECIFIED) {
        EXPECT_NE(out.Primaries, AVCOL_PRI_UNSPECIFIED);
        EXPECT_NE(out.Transfer, AVCOL_TRC_UNSPECIFIED);
    }
    EXPECT_FALSE(out.FullRange);
    for (size_t i = 0; i < out.Patches.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out.Patches[i][c], source.Patches[i][c], tolerance)
                << ColourBarPatches()[i].Name << " channel " << "RGB"[c] << ": source " << source.Patches[i][0]
                << "," << source.Patches[i][1] << "," << source.Patches[i][2] << " shown "
                << out.Patches[i][0] << "," << out.Patches[i][1] << "," << out.Patches[i][2];
}

class ColourCaseTest : public ColourTest, public ::testing::WithParamInterface<TColourCase> {};

TEST_P(ColourCaseTest, OutputIsTaggedAndShowsTheSourcesColours)
{
    const TColourCase& c = GetParam();
    const std::string out = ScratchFile("colour", c.OutputName);
    JobRun run = RunJob({test::MediaPath(c.Clip)}, {}, out, c.Options);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const TShownColours source = ReadShownColours(test::MediaPath(c.Clip));
    // The source shows the bars it was made of.
    for (size_t i = 0; i < source.Patches.size(); ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(source.Patches[i][k], (&ColourBarPatches()[i].R)[k], 3) << ColourBarPatches()[i].Name;
    ExpectSourceColours(source, ReadShownColours(out), c.TaggedMatrix, 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColourCaseTest, ::testing::ValuesIn(kColourCases),
                         [](const ::testing::TestParamInfo<TColourCase>& info) { return info.param.Name; });

// The catalogue's containers and encoders: the file keeps the tags exactly
// where the engine counts on it, and shows the source's colours either way.
struct TContainerCase {
    const char* Extension;
    const char* Encoder;
};

const TContainerCase kContainerCases[] = {
    {".mp4", "libx264"}, {".mp4", "mpeg4"},      {".3gp", "h263"},  {".3gp", "mpeg4"},
    {".avi", "mpeg4"},   {".avi", "libxvid"},    {".avi", "libx264"}, {".flv", "flv"},
    {".wmv", "wmv2"},    {".mpg", "mpeg1video"}, {".mpg", "mpeg2video"}, {".mkv", "libx264"},
    {".mkv", "mpeg4"},   {".mov", "mpeg4"},
};

class ContainerColourTest : public ColourTest, public ::testing::WithParamInterface<TContainerCase> {};

TEST_P(ContainerColourTest, TagsAreKeptWhereCountedOnAndColoursShowEitherWay)
{
    const TContainerCase& c = GetParam();
    const std::string out = ScratchFile("container", std::string("out") + c.Extension);
    JobRun run = RunJob({test::MediaPath("colour_bt709_1080p.mp4")}, {}, out,
                        {{"vcodec", c.Encoder}, {"s", "176x144"}, {"b", "2000000"}, {"qscale", "2"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const AVOutputFormat* muxer = ff::av_guess_format(nullptr, out.c_str(), nullptr);
    const AVCodec* encoder = ff::avcodec_find_encoder_by_name(c.Encoder);
    ASSERT_TRUE(muxer && encoder);
    const bool kept = OutputKeepsColourTags(encoder->id, muxer->name);
    const TShownColours shown = ReadShownColours(out);
    // A file that keeps the tags keeps the source's BT.709; one that does not
    // holds BT.601 values, as players take 144 lines to be.
    ExpectSourceColours(ReadShownColours(test::MediaPath("colour_bt709_1080p.mp4")), shown,
                        kept ? AVCOL_SPC_BT709 : AVCOL_SPC_UNSPECIFIED, 8);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ContainerColourTest, ::testing::ValuesIn(kContainerCases),
                         [](const ::testing::TestParamInfo<TContainerCase>& info) {
                             return std::string(info.param.Extension + 1) + "_" + info.param.Encoder;
                         });

struct THdrCase {
    const char* Name;
    const char* Clip;
    const char* OutputName;
    TOptions Options;
    AVColorSpace TaggedMatrix;
};

const THdrCase kHdrCases[] = {
    {"Hdr10ToH264Mp4", "colour_hdr10_pq.mp4", "out.mp4",
     {{"vcodec", "libx264"}, {"s", "640x360"}, {"b", "4000000"}}, AVCOL_SPC_BT709},
    {"Hdr10ToMpeg4Avi", "colour_hdr10_pq.mp4", "out.avi",
     {{"vcodec", "mpeg4"}, {"s", "640x360"}, {"qscale", "2"}}, AVCOL_SPC_UNSPECIFIED},
    {"HlgToH264Mp4", "colour_hlg.mp4", "out.mp4",
     {{"vcodec", "libx264"}, {"s", "640x360"}, {"b", "4000000"}}, AVCOL_SPC_BT709},
    {"Hdr10ToH264Mp4ThroughFilters", "colour_hdr10_pq.mp4", "out.mp4",
     {{"vcodec", "libx264"}, {"s", "640x360"}, {"b", "4000000"}, {"vfilters", "null"}}, AVCOL_SPC_BT709},
    {"HlgToMpeg4AviThroughFilters", "colour_hlg.mp4", "out.avi",
     {{"vcodec", "mpeg4"}, {"s", "640x360"}, {"qscale", "2"}, {"vfilters", "null"}}, AVCOL_SPC_UNSPECIFIED},
};

class HdrToSdrTest : public ColourTest, public ::testing::WithParamInterface<THdrCase> {};

// The HDR clips are the SDR bars (white at 100 cd/m²) in PQ or HLG: an 8-bit
// output shows them as those bars again, the highlights above SDR white
// rolled off (the white patch stays the brightest, below full white).
TEST_P(HdrToSdrTest, EightBitOutputShowsTheSdrPictureItWasMadeFrom)
{
    const THdrCase& c = GetParam();
    const std::string out = ScratchFile("hdr", c.OutputName);
    JobRun run = RunJob({test::MediaPath(c.Clip)}, {}, out, c.Options);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const TShownColours shown = ReadShownColours(out);
    ASSERT_TRUE(shown.Opened);
    EXPECT_EQ(shown.PixelFormat, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(shown.Matrix, c.TaggedMatrix);
    if (c.TaggedMatrix != AVCOL_SPC_UNSPECIFIED) {
        EXPECT_EQ(shown.Primaries, AVCOL_PRI_BT709);
        EXPECT_EQ(shown.Transfer, AVCOL_TRC_BT709);
        EXPECT_EQ(shown.Range, AVCOL_RANGE_MPEG);
    }
    const auto& patches = ColourBarPatches();
    ASSERT_EQ(shown.Patches.size(), patches.size());
    for (size_t i = 0; i + 1 < patches.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const int sdr = (&patches[i].R)[k];
            // A channel that is off in the bar stays dark: 10-bit PQ steps
            // leave it a thousandth of white's light, which the steep foot
            // of the SDR curve shows as up to 20 levels.
            const double tolerance = sdr == 0 ? 20 : 8;
            EXPECT_NEAR(shown.Patches[i][k], sdr, tolerance)
                << patches[i].Name << " channel " << "RGB"[k] << ": shown " << shown.Patches[i][0] << ","
                << shown.Patches[i][1] << "," << shown.Patches[i][2];
        }
    const auto& white = shown.Patches.back();
    EXPECT_GT(white[1], shown.Patches[0][1] + 10) << "white above the 75 % grey";
    EXPECT_LE(white[1], 256);
}

INSTANTIATE_TEST_SUITE_P(Cases, HdrToSdrTest, ::testing::ValuesIn(kHdrCases),
                         [](const ::testing::TestParamInfo<THdrCase>& info) { return info.param.Name; });

// A 10-bit output that keeps its tags keeps HDR, tagged whole.
TEST_F(ColourTest, TenBitOutputKeepsHdrTaggedWhole)
{
    const std::string out = ScratchFile("hdr", "kept.mkv");
    JobRun run = RunJob({test::MediaPath("colour_hdr10_pq.mp4")}, {}, out,
                        {{"vcodec", "libx265"}, {"pix_fmt", "yuv420p10le"}, {"s", "640x360"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const TShownColours shown = ReadShownColours(out);
    ASSERT_TRUE(shown.Opened);
    EXPECT_EQ(shown.PixelFormat, AV_PIX_FMT_YUV420P10LE);
    EXPECT_EQ(shown.Matrix, AVCOL_SPC_BT2020_NCL);
    EXPECT_EQ(shown.Primaries, AVCOL_PRI_BT2020);
    EXPECT_EQ(shown.Transfer, AVCOL_TRC_SMPTE2084);
    EXPECT_EQ(shown.Range, AVCOL_RANGE_MPEG);
    // The PQ values themselves, as in the source.
    const TShownColours source = ReadShownColours(test::MediaPath("colour_hdr10_pq.mp4"));
    for (size_t i = 0; i < shown.Patches.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(shown.Patches[i][k], source.Patches[i][k], 4) << ColourBarPatches()[i].Name;
}

// The mapping chain configures between a buffer source and a sink and gives
// the target's size and format, whichever way the picture is scaled.
TEST_F(ColourTest, SdrMappingChainConfiguresForShrinkingAndGrowing)
{
    const TColourDescription hlg{AVCOL_SPC_BT2020_NCL, AVCOL_PRI_BT2020, AVCOL_TRC_ARIB_STD_B67, AVCOL_RANGE_MPEG};
    for (auto [w, h] : {std::pair{640, 360}, std::pair{1280, 720}, std::pair{960, 540}}) {
        TSdrTarget target;
        target.Width = w;
        target.Height = h;
        target.PeakNits = 1000;
        const std::string chain = SdrMappingFilters(hlg, 960, 540, target);
        AVFilterGraphPtr graph(ff::avfilter_graph_alloc());
        const std::string args = "video_size=960x540:time_base=1/25:pixel_aspect=1/1:pix_fmt=" +
                                 std::to_string(AV_PIX_FMT_YUV420P10LE);
        AVFilterContext* source = nullptr;
        AVFilterContext* sink = nullptr;
        ASSERT_GE(ff::avfilter_graph_create_filter(&source, ff::avfilter_get_by_name("buffer"), "in",
                                                   args.c_str(),
                                                   nullptr, graph.get()),
                  0);
        ASSERT_GE(ff::avfilter_graph_create_filter(&sink, ff::avfilter_get_by_name("buffersink"), "out", nullptr,
                                                   nullptr, graph.get()),
                  0);
        AVFilterInOut* outputs = ff::avfilter_inout_alloc();
        AVFilterInOut* inputs = ff::avfilter_inout_alloc();
        outputs->name = ff::av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = ff::av_strdup("out");
        inputs->filter_ctx = sink;
        const int parsed = ff::avfilter_graph_parse_ptr(graph.get(), chain.c_str(), &inputs, &outputs, nullptr);
        ff::avfilter_inout_free(&inputs);
        ff::avfilter_inout_free(&outputs);
        ASSERT_GE(parsed, 0) << chain;
        ASSERT_GE(ff::avfilter_graph_config(graph.get(), nullptr), 0) << chain;
        EXPECT_EQ(ff::av_buffersink_get_w(sink), w) << chain;
        EXPECT_EQ(ff::av_buffersink_get_h(sink), h) << chain;
        EXPECT_EQ(ff::av_buffersink_get_format(sink), AV_PIX_FMT_YUV420P) << chain;
    }
}

// A stream that names its transfer but leaves the rest of its colours open:
// the mapper is told the colours the stream is taken to have, while its
// pictures still carry the open tags.
TEST_F(ColourTest, SdrMapperMapsPicturesWhoseColourTagsAreOpen)
{
    const TColourDescription pq{AVCOL_SPC_BT2020_NCL, AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_RANGE_MPEG};
    TSdrTarget target;
    target.Width = 320;
    target.Height = 180;
    target.PixelFormat = AV_PIX_FMT_YUV420P;
    TSdrMapper mapper;
    ASSERT_TRUE(mapper.Configure(640, 360, AV_PIX_FMT_YUV420P10LE, AVRational{1, 1}, pq, target));
    AVFramePtr source(ff::av_frame_alloc());
    source->width = 640;
    source->height = 360;
    source->format = AV_PIX_FMT_YUV420P10LE;
    ASSERT_GE(ff::av_frame_get_buffer(source.get(), 0), 0);
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane ? 180 : 360;
        const int columns = plane ? 320 : 640;
        for (int y = 0; y < rows; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(source->data[plane] + y * source->linesize[plane]);
            std::fill(row, row + columns, static_cast<uint16_t>(plane ? 512 : 400));
        }
    }
    AVFramePtr picture(ff::av_frame_alloc());
    picture->width = 320;
    picture->height = 180;
    picture->format = AV_PIX_FMT_YUV420P;
    ASSERT_GE(ff::av_frame_get_buffer(picture.get(), 0), 0);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_GE(mapper.Map(picture.get(), source.get()), 0) << frame;
    // A neutral grey stays neutral.
    EXPECT_NEAR(picture->data[1][0], 128, 2);
    EXPECT_NEAR(picture->data[2][0], 128, 2);
    EXPECT_GT(picture->data[0][0], 16);
}

// A picture that changes size or shape midway, into a task's letterboxed frame.
struct TShapeCase {
    const char* Name;
    const char* Clip;
    TOptions Options;
    // The shown aspect of the active picture over each stretch of time.
    struct TStretch {
        double From, To, Aspect;
    };
    std::vector<TStretch> Stretches;
};

const TShapeCase kShapeCases[] = {
    // 640x480 as the task fits 16:9 into it: 640x360 between bars of 60.
    {"SizeChangeIntoLetterbox",
     "size_change.ts",
     {{"vcodec", "libx264"}, {"s", "640x360"}, {"padtop", "60"}, {"padbottom", "60"}, {"aspect", "1.33333"},
      {"b", "2000000"}},
     {{0.2, 0.9, 16.0 / 9}, {1.2, 1.9, 5.0 / 4}, {2.2, 2.5, 16.0 / 9}}},
    // The programme fills a 1280x720 frame: no scaler until the adverts come.
    {"SizeChangeIntoUnscaledFrame",
     "size_change.ts",
     {{"vcodec", "libx264"}, {"s", "1280x720"}, {"aspect", "1.77778"}, {"b", "2000000"}},
     {{0.2, 0.9, 16.0 / 9}, {1.2, 1.9, 5.0 / 4}, {2.2, 2.5, 16.0 / 9}}},
    // 4:3 fills a 640x480 frame, then 16:9 pictures of the same size come.
    {"PixelAspectChange",
     "aspect_change.ts",
     {{"vcodec", "mpeg4"}, {"s", "640x480"}, {"aspect", "1.33333"}, {"qscale", "3"}},
     {{0.2, 0.9, 4.0 / 3}, {1.2, 1.9, 16.0 / 9}}},
    // The letterboxed task of the first case through a filter graph.
    {"SizeChangeIntoLetterboxThroughFilters",
     "size_change.ts",
     {{"vcodec", "libx264"}, {"s", "640x360"}, {"padtop", "60"}, {"padbottom", "60"}, {"aspect", "1.33333"},
      {"b", "2000000"}, {"vfilters", "null"}},
     {{0.2, 0.9, 16.0 / 9}, {1.2, 1.9, 5.0 / 4}, {2.2, 2.5, 16.0 / 9}}},
};

class PictureShapeTest : public ColourTest, public ::testing::WithParamInterface<TShapeCase> {};

TEST_P(PictureShapeTest, EachPartKeepsItsShapeInTheTasksFrame)
{
    const TShapeCase& c = GetParam();
    const std::string out = ScratchFile("shape", std::string(c.Name) + ".mp4");
    JobRun run = RunJob({test::MediaPath(c.Clip)}, {}, out, c.Options);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const test::TActivePictures read = ReadActivePictures(out);
    ASSERT_TRUE(read.Opened);
    ASSERT_FALSE(read.Pictures.empty());
    const double start = read.Pictures.front().Time;
    for (const auto& stretch : c.Stretches) {
        int seen = 0;
        for (const test::TActivePicture& p : read.Pictures) {
            const double t = p.Time - start;
            if (t < stretch.From || t > stretch.To)
                continue;
            ++seen;
            EXPECT_NEAR(p.Aspect(read.PixelAspect) / stretch.Aspect, 1.0, 0.02)
                << "at " << t << " s: " << p.Right - p.Left << "x" << p.Bottom - p.Top << " from (" << p.Left
                << "," << p.Top << ")";
            // Centred in the frame.
            EXPECT_NEAR(p.Left, read.Width - p.Right, 2) << "at " << t << " s";
            EXPECT_NEAR(p.Top, read.Height - p.Bottom, 2) << "at " << t << " s";
        }
        EXPECT_GT(seen, 3) << "pictures from " << stretch.From << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureShapeTest, ::testing::ValuesIn(kShapeCases),
                         [](const ::testing::TestParamInfo<TShapeCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace tessaro::pipeline_test
