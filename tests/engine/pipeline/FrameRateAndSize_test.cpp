// Frame-rate conversion by duplicating and dropping, and picture sizes.
#include <cmath>
#include <cstring>

#include "PipelineTestSupport.h"
#include "TestExports.h"

namespace tessaro::pipeline_test {
namespace {

class FrameRateTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

TEST_F(FrameRateTest, TwentyFiveToThirtyDuplicatesEveryFifthFrame)
{
    LogCapture log(llVerbose);
    const std::string out = ScratchFile("rate", "30fps.avi");
    JobRun run = RunJob({test::MediaPath("h264_aac.mp4")}, {}, out,
                        {{"vcodec", "mpeg4"}, {"r", "30"}, {"an", "1"}, {"v", "3"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const FileFacts facts = Probe(out);
    const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(v);
    // 50 pictures over 2 s become 60.
    EXPECT_NEAR(v->DecodedFrames, 60, 1);
    // At 25 to 30 fps, one picture in every five is repeated: 50 pictures gain 10 duplicates to
    // make 60.
    EXPECT_NEAR(run.Job->NbFramesDup, 10, 1);
    EXPECT_EQ(run.Job->NbFramesDrop, 0);
    // The extra verbosity set by "v" 3 logs each duplicate; at least 9 of the roughly 10 must be
    // reported one by one.
    EXPECT_GE(log.Count("*** 1 dup!"), 9);
    EXPECT_TRUE(log.Contains(" dup=")) << "the report names the duplicates";
}

TEST_F(FrameRateTest, NtscToPalDropsFrames)
{
    const std::string out = ScratchFile("rate", "25fps.avi");
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out, {{"vcodec", "mpeg4"}, {"r", "25"}, {"an", "1"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const FileFacts facts = Probe(out);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(v);
    // 61 frame times of 29.97 fps last 2.035 s: 51 pictures at 25 fps. The
    // first picture also fills the clip's missing second one.
    EXPECT_EQ(v->DecodedFrames, 51);
    // Output pictures equal the source pictures, minus drops, plus duplicates. The single
    // duplicate is the one that fills the missing second picture.
    EXPECT_EQ(v->DecodedFrames, kMpeg4Mp3AviPictures - run.Job->NbFramesDrop + run.Job->NbFramesDup);
    EXPECT_EQ(run.Job->NbFramesDup, 1);
}

// A clip whose pictures come at uneven times (MPEG-4 in Matroska, 1 ms clock).
std::string MakeVariableRateClip(std::vector<int64_t>& timesMs)
{
    // Writes 40 MPEG-4 pictures to Matroska on a 1 ms clock and records each picture's pts, in
    // milliseconds, in timesMs.
    const std::string path = ScratchFile("vfr", "vfr.mkv");
    AVFormatContext* oc = nullptr;
    testff::avformat_alloc_output_context2(&oc, nullptr, "matroska", path.c_str());
    const AVCodec* codec = ff::avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContextPtr enc(ff::avcodec_alloc_context3(codec));
    enc->width = 160;
    enc->height = 120;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = {1, 1000};
    enc->framerate = {25, 1};
    enc->gop_size = 10;
    // The flag makes the encoder put its headers in extradata, which
    // avcodec_parameters_from_context copies to the stream before the header is written.
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    EXPECT_GE(ff::avcodec_open2(enc.get(), codec, nullptr), 0);
    AVStream* st = ff::avformat_new_stream(oc, nullptr);
    ff::avcodec_parameters_from_context(st->codecpar, enc.get());
    // The muxer may change this time base in avformat_write_header. drain therefore rescales each
    // packet to st->time_base after the header is written.
    st->time_base = {1, 1000};
    testff::avio_open2(&oc->pb, path.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
    EXPECT_GE(ff::avformat_write_header(oc, nullptr), 0);
    AVFramePtr frame(ff::av_frame_alloc());
    frame->width = 160;
    frame->height = 120;
    frame->format = AV_PIX_FMT_YUV420P;
    ff::av_frame_get_buffer(frame.get(), 0);
    AVPacketPtr packet(ff::av_packet_alloc());
    // Pulls every packet the encoder has ready; the loop ends on EAGAIN or at end of stream.
    auto drain = [&] {
        while (ff::avcodec_receive_packet(enc.get(), packet.get()) >= 0) {
            ff::av_packet_rescale_ts(packet.get(), enc->time_base, st->time_base);
            packet->stream_index = 0;
            ff::av_interleaved_write_frame(oc, packet.get());
        }
    };
    int64_t t = 0;
    for (int i = 0; i < 40; ++i) {
        // The encoder may still hold a reference to the last buffer, so the frame is made writable
        // before each refill.
        ff::av_frame_make_writable(frame.get());
        // The luma plane is 160x120 and the chroma planes are 80x60. The value depends on the
        // picture, plane and row, so every picture differs: picture 1, plane 0, row 0 gives 7.
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < (p ? 60 : 120); ++y)
                std::memset(frame->data[p] + y * frame->linesize[p], (i * 7 + p * 50 + y) & 0xFF, p ? 80 : 160);
        frame->pts = t;
        timesMs.push_back(t);
        ff::avcodec_send_frame(enc.get(), frame.get());
        drain();
        // Times run 0, 40, 80, 120, 240, and so on, each group of four spanning 240 ms. The last
        // picture (i = 39) is at 9·240 + 120 = 2280 ms.
        t += (i % 4 == 3) ? 120 : 40;  // every fourth gap is three frames long
    }
    // A null frame flushes the encoder, and the final drain collects its delayed packets.
    ff::avcodec_send_frame(enc.get(), nullptr);
    drain();
    ff::av_write_trailer(oc);
    ff::avio_closep(&oc->pb);
    ff::avformat_free_context(oc);
    return path;
}

TEST_F(FrameRateTest, VariableRateBecomesConstantInMp4AndKeepsItsTimingInFlv)
{
    std::vector<int64_t> times;
    const std::string source = MakeVariableRateClip(times);
    {
        const std::string out = ScratchFile("vfr", "cfr.mp4");
        // The rate is forced on both input and output, so the MP4 gets a constant 25 fps.
        JobRun run = RunJob({source}, {{"r", "25"}}, out, {{"vcodec", "mpeg4"}, {"r", "25"}});
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const FileFacts facts = Probe(out);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
        ASSERT_TRUE(v);
        ASSERT_GT(v->FramePts.size(), 2u);
        // Evenly spaced at 25 fps, the gaps filled by repeated pictures.
        for (size_t i = 1; i < v->FramePts.size(); ++i)
            EXPECT_NEAR(v->FramePts[i] - v->FramePts[i - 1], 0.04, 1e-3) << i;
        // With times.back() at 2280 ms, 2280 / 40 + 1 = 58 pictures cover 0 to 2.28 s at 25 fps.
        EXPECT_NEAR(v->DecodedFrames, times.back() / 40 + 1, 1);
        EXPECT_GT(run.Job->NbFramesDup, 0);
    }
    {
        const std::string out = ScratchFile("vfr", "vfr.flv");
        // No input rate is forced here, so the FLV output keeps the source's picture times and
        // needs no duplicates.
        JobRun run = RunJob({source}, {}, out, {{"vcodec", "flv"}, {"r", "25"}});
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const FileFacts facts = Probe(out);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
        ASSERT_TRUE(v);
        // One picture per source picture, at the source's times.
        ASSERT_EQ(v->FramePts.size(), times.size());
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(v->FramePts[i] - v->FramePts[0], (times[i] - times[0]) / 1000.0, 0.021) << i;
        EXPECT_EQ(run.Job->NbFramesDup, 0);
    }
}

class SizeTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

struct SizeCase {
    const char* name;
    const char* clip;
    TOptions options;
    int width, height;
};

TEST_F(SizeTest, CropPadAndScaleGiveTheAskedSize)
{
    // The source is 320x240. Crop gives 320-8 by 240-32 = 312x208, and pad gives 240+20+20 = 280
    // rows. Pad after scaling gives 160+16+16 = 192 wide. The 321x241 clip comes out at the even
    // 320x240.
    const SizeCase cases[] = {
        {"crop", "mpeg4_mp3.avi", {{"croptop", "16"}, {"cropbottom", "16"}, {"cropleft", "8"}}, 312, 208},
        {"scale", "mpeg4_mp3.avi", {{"s", "160x120"}}, 160, 120},
        {"crop then scale", "mpeg4_mp3.avi", {{"croptop", "40"}, {"s", "176x144"}}, 176, 144},
        {"pad", "mpeg4_mp3.avi", {{"padtop", "20"}, {"padbottom", "20"}}, 320, 280},
        {"pad and scale", "mpeg4_mp3.avi", {{"s", "160x120"}, {"padleft", "16"}, {"padright", "16"}}, 192, 120},
        {"filters crop and scale", "mpeg4_mp3.avi",
         {{"croptop", "16"}, {"cropbottom", "16"}, {"s", "160x104"}, {"vfilters", "null"}}, 160, 104},
        {"odd source", "odd_321x241.mp4", {}, 320, 240},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = ScratchFile("size", "out.mp4");
        TOptions options = c.options;
        options.push_back({"an", "1"});
        // The odd clip alone runs with the job's default video codec.
        if (std::string(c.clip) != "odd_321x241.mp4")
            options.insert(options.begin(), {"vcodec", "mpeg4"});
        JobRun run = RunJob({test::MediaPath(c.clip)}, {}, out, options);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const FileFacts facts = Probe(out);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->Width, c.width);
        EXPECT_EQ(v->Height, c.height);
        EXPECT_GT(v->DecodedFrames, 40);
    }
}

TEST_F(SizeTest, PadBandsCarryThePadColour)
{
    const std::string out = ScratchFile("size", "pad.avi");
    // Red in the low byte: Y 76, U 85, V 255.
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                        {{"vcodec", "mpeg4"}, {"qscale", "2"}, {"padtop", "32"}, {"padbottom", "32"},
                         {"padcolor", "255"}, {"an", "1"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    // Pad colour 255 splits, in its low bytes, into the full-range values below.
    EXPECT_EQ(run.Job->PadColorY & 0xFF, 76);
    EXPECT_EQ(run.Job->PadColorU & 0xFF, 85);
    EXPECT_EQ(run.Job->PadColorV & 0xFF, 255);
    // The bands show it in the output's limited range: Y 16-235, U and V 16-240.
    const int y = 81, u = 90, vv = 240;
    const FileFacts facts = Probe(out);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(v);
    // 240 rows plus two bands of 32 make 304.
    ASSERT_EQ(v->Height, 304);
    ASSERT_FALSE(v->FirstPicture.empty());
    const int* ls = v->FirstPictureLinesize;
    const uint8_t* yPlane = v->FirstPicture.data();
    // FirstPicture is stored planar: 304 luma rows of ls[0] bytes, then 152 rows per 4:2:0 chroma
    // plane.
    const uint8_t* uPlane = yPlane + static_cast<size_t>(304) * ls[0];
    const uint8_t* vPlane = uPlane + static_cast<size_t>(152) * ls[1];
    // Middle of the top band, and of the bottom band.
    for (int row : {8, 295})
        EXPECT_NEAR(yPlane[row * ls[0] + 160], y, 4) << row;
    for (int row : {4, 147}) {
        EXPECT_NEAR(uPlane[row * ls[1] + 80], u, 4) << row;
        EXPECT_NEAR(vPlane[row * ls[2] + 80], vv, 4) << row;
    }
}

}  // namespace
}  // namespace tessaro::pipeline_test

namespace tessaro::pipeline_test {
namespace {

// Crop edges off the 4:2:0 chroma grid: the luma window is exact.
TEST_F(SizeTest, OddCropEdgesCutTheAskedWindow)
{
    const std::string source = test::MediaPath("mpeg4_mp3.avi");
    const LumaPictures original = DecodeLuma(source);
    ASSERT_FALSE(original.Planes.empty());
    struct {
        int top, bottom, left, right;
        int width, height;  // the output, even
    } cases[] = {
        {7, 9, 5, 11, 304, 224},
        {1, 0, 3, 0, 316, 238},  // 317x239 scaled to the even size below
    };
    for (auto& c : cases) {
        // The trace label packs the case as top·1000 + left: 7005 and 1003.
        SCOPED_TRACE(c.top * 1000 + c.left);
        const std::string out = ScratchFile("crop", "odd.avi");
        JobRun run = RunJob({source}, {}, out,
                            {{"vcodec", "mpeg4"}, {"qscale", "2"}, {"an", "1"}, {"croptop", std::to_string(c.top)},
                             {"cropbottom", std::to_string(c.bottom)}, {"cropleft", std::to_string(c.left)},
                             {"cropright", std::to_string(c.right)}});
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        EXPECT_TRUE(run.Job->Finished);
        const LumaPictures cropped = DecodeLuma(out);
        // The output has one more picture per missing frame time than the original decodes to,
        // each filled by a duplicate.
        ASSERT_EQ(cropped.Planes.size(), original.Planes.size() + kMpeg4Mp3AviFrameTimes - kMpeg4Mp3AviPictures);
        EXPECT_EQ(cropped.Width, c.width);
        EXPECT_EQ(cropped.Height, c.height);
        const int w = original.Width - c.left - c.right, h = original.Height - c.top - c.bottom;
        if (w != c.width || h != c.height)
            continue;  // scaled: the size is what counts
        const auto window = LumaWindow(original.Planes[0], original.Width, c.left, c.top, w, h);
        // A window shifted one pixel up and left must match clearly worse, so an off-by-one crop
        // fails the second check.
        const auto shifted = LumaWindow(original.Planes[0], original.Width, c.left - 1, c.top - 1, w, h);
        const double exact = LumaPsnr(cropped.Planes[0], window);
        EXPECT_GT(exact, 30.0);
        EXPECT_GT(exact, LumaPsnr(cropped.Planes[0], shifted) + 3.0);
    }
}

// A phone clip stored 320x180 that players turn a quarter clockwise: crop
// edges are those of the upright 180x320 picture, whose white square sits at
// its top-left (columns 9-53, rows 16-95).
TEST_F(SizeTest, CropEdgesAreThoseOfTheUprightPicture)
{
    const TOptions ways[] = {{}, {{"vfilters", "null"}}};
    for (const TOptions& way : ways) {
        SCOPED_TRACE(way.empty() ? "scaler" : "filters");
        const std::string out = ScratchFile("crop", "upright.avi");
        // The upright picture is 180x320, so cropping 90 on the right and 160 at the bottom leaves
        // 90x160 with the square at its top-left.
        TOptions options = {{"vcodec", "mpeg4"}, {"qscale", "2"},      {"an", "1"},
                            {"cropright", "90"}, {"cropbottom", "160"}};
        options.insert(options.end(), way.begin(), way.end());
        JobRun run = RunJob({test::MediaPath("marked_rotate_90.mp4")}, {}, out, options);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const LumaPictures cropped = DecodeLuma(out);
        ASSERT_GT(cropped.Planes.size(), 15u);
        EXPECT_EQ(cropped.Width, 90);
        EXPECT_EQ(cropped.Height, 160);
        // The pixel checks below index a 90-wide plane, so they are skipped on a wrong size.
        if (cropped.Width != 90 || cropped.Height != 160)
            continue;
        // Half a second in: no flash, the square inside, grey around it.
        const std::vector<uint8_t>& plane = cropped.Planes[15];
        // Row 50, column 30 is inside the square. Row 130 lies below it and column 75 to its
        // right.
        EXPECT_GT(plane[50 * 90 + 30], 200);
        EXPECT_LT(plane[130 * 90 + 30], 160);
        EXPECT_LT(plane[50 * 90 + 75], 160);
    }
}

// Every picture fails on its way to the encoder: the job fails, it is not finished.
TEST_F(SizeTest, OutputStreamThatGotNoFrameFailsTheJob)
{
    const std::string out = ScratchFile("crop", "starved.avi");
    // The only unusual option is a 3-row top pad; with it no picture reaches the encoder.
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                        {{"vcodec", "mpeg4"}, {"an", "1"}, {"padtop", "3"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    EXPECT_TRUE(run.Job->ExceptionRaised);
    EXPECT_FALSE(run.Job->Finished);
    // The message names output stream #0.0, the only stream, since "an" drops the audio.
    EXPECT_EQ(run.Job->ExceptionMsg, "Output stream #0.0 received no frame from its input");
}

}  // namespace
}  // namespace tessaro::pipeline_test
