// Ends of the packet loop: frame and size limits, the shortest input, time
// stamp jumps, joins, a stop in the middle, and broken input.
#include <sys/stat.h>

#include <cmath>
#include <atomic>
#include <fstream>

#include "PipelineTestSupport.h"
#include "PumpUntil.h"

namespace tessaro::pipeline_test {
namespace {

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

int64_t FileSize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Three joined copies of the 29.97 fps clip: 180 pictures over 183 frame times, 6.1 s.
const std::string& LongClip()
{
    static const std::string path = [] {
        const std::string out = ScratchFile("loop", "long.avi");
        const std::string clip = test::MediaPath("mpeg4_mp3.avi");
        JobRun run = RunJob({clip, clip, clip}, {}, out, {{"vcodec", "mpeg4"}, {"qscale", "3"}}, true);
        EXPECT_TRUE(run.Opened) << run.OpenError;
        EXPECT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        return out;
    }();
    return path;
}

TEST_F(LoopTest, JoinEncodesTheInputsOneAfterAnother)
{
    const FileFacts facts = Probe(LongClip());
    const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
    const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(v && a);
    EXPECT_NEAR(v->DecodedFrames, 3 * kMpeg4Mp3AviFrameTimes, 2);
    // Each input's sound in full, with the encoder's start delay and last frame on top.
    const FileFacts source = Probe(test::MediaPath("mpeg4_mp3.avi"));
    const StreamFacts* sa = source.First(AVMEDIA_TYPE_AUDIO);
    const double each = static_cast<double>(sa->DecodedSamples) / sa->SampleRate;
    const double sound = static_cast<double>(a->DecodedSamples) / a->SampleRate;
    EXPECT_GE(sound, 3 * each - 0.01);
    EXPECT_LE(sound, 3 * each + 2 * 1152.0 / a->SampleRate);
    // Picture times keep rising through the file changes.
    for (size_t i = 1; i < v->FramePts.size(); ++i)
        ASSERT_GT(v->FramePts[i], v->FramePts[i - 1]) << i;
}

// Where the loop stops at a picture limit of Limit: right after the packet
// that made the output's Limit-th picture, so the sound holds what the file
// interleaves before that packet. Answers the end of that sound (seconds),
// for a file without B-frames whose pictures each fill one output slot.
double SoundEndBeforePicture(const std::string& path, int limit)
{
    AVFormatContext* ic = nullptr;
    if (ff::avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    AVFormatContextInputPtr owner(ic);
    if (ff::avformat_find_stream_info(ic, nullptr) < 0)
        return -1;
    AVPacketPtr packet(ff::av_packet_alloc());
    int pictures = 0;
    double end = 0;
    while (pictures < limit && ff::av_read_frame(ic, packet.get()) >= 0) {
        const AVStream* st = ic->streams[packet->stream_index];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && packet->size > 0)
            ++pictures;
        else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && packet->pts != AV_NOPTS_VALUE)
            end = std::max(end, (packet->pts + packet->duration) * av_q2d(st->time_base));
        ff::av_packet_unref(packet.get());
    }
    return pictures == limit ? end : -1;
}

// The loop ends once the picture output has its 100 pictures, before the
// next read: the sound stops where the file's 100th picture lies, whatever
// the threads decode and encode beside the loop (decoders that hold back
// pictures on their threads would let the sound read on).
TEST_F(LoopTest, FrameLimitGivesExactlyThatManyFrames)
{
    const double soundBefore = SoundEndBeforePicture(LongClip(), 100);
    ASSERT_GT(soundBefore, 3.0);
    for (int threads : {0, 16}) {
        SCOPED_TRACE(testing::Message() << "decoder threads " << threads);
        const std::string out = ScratchFile("loop", "hundred.avi");
        JobRun run = RunJob({LongClip()}, {}, out, {{"vcodec", "mpeg4"}, {"vframes", "100"}}, false, false);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        run.Job->ThreadCount = threads;
        run.Job->Start(false);
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        EXPECT_TRUE(run.Job->Finished);
        const FileFacts facts = Probe(out);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->Packets, 100);
        EXPECT_EQ(v->DecodedFrames, 100);
        // The sound read up to there, and the encoder's last frame, padded.
        const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(a);
        const double frame = 1152.0 / a->SampleRate;
        EXPECT_GE(a->End, soundBefore - 0.001);
        EXPECT_LE(a->End, soundBefore + 2 * frame);
    }
}

TEST_F(LoopTest, SizeLimitIsHeld)
{
    const std::string out = ScratchFile("loop", "limited.avi");
    JobRun run = RunJob({test::MediaPath("h264_aac.mp4")}, {}, out,
                        {{"vcodec", "mpeg4"}, {"qscale", "1"}, {"fs", "1000000"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const int64_t size = FileSize(out);
    // The loop ends at the first packet past the limit; only the trailer follows.
    EXPECT_GT(size, 900000);
    EXPECT_LT(size, 1100000);
    const FileFacts facts = Probe(out);
    ASSERT_TRUE(facts.First(AVMEDIA_TYPE_VIDEO));
    EXPECT_LT(facts.First(AVMEDIA_TYPE_VIDEO)->DecodedFrames, 50);
}

TEST_F(LoopTest, ShortestStopsAtTheShorterInput)
{
    for (bool shortest : {false, true}) {
        SCOPED_TRACE(shortest);
        const std::string out = ScratchFile("loop", "shortest.mp4");
        TOptions options = {{"vcodec", "mpeg4"}};
        if (shortest)
            options.push_back({"shortest", "1"});
        JobRun run = RunJob({test::MediaPath("video_only.mp4"), test::MediaPath("audio.mp3")}, {}, out, options);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const FileFacts facts = Probe(out, false);
        const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(a && facts.First(AVMEDIA_TYPE_VIDEO));
        // The picture clip lasts 2 s, the sound 3 s.
        if (shortest)
            EXPECT_LT(a->End, 2.5);
        else
            EXPECT_GT(a->End, 2.9);
    }
}

TEST_F(LoopTest, CatenatedTransportStreamsComeOutContinuous)
{
    const std::string twice = ScratchFile("loop", "twice.ts");
    {
        std::ifstream in(test::MediaPath("mpeg2_mp2.ts"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(twice, std::ios::binary);
        out << bytes << bytes;
    }
    LogCapture log(llVerbose);
    const std::string out = ScratchFile("loop", "continuous.mp4");
    JobRun run = RunJob({twice}, {}, out, {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"v", "3"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const FileFacts facts = Probe(out);
    const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
    const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(v && a);
    EXPECT_NEAR(v->DecodedFrames, 100, 2);
    EXPECT_NEAR(v->End - v->Start, 4.0, 0.1);
    EXPECT_NEAR(static_cast<double>(a->DecodedSamples) / a->SampleRate, 4.0, 0.1);
    for (size_t i = 1; i < v->FramePts.size(); ++i)
        ASSERT_NEAR(v->FramePts[i] - v->FramePts[i - 1], 0.04, 0.001) << i;
    EXPECT_TRUE(log.Contains("timestamp discontinuity "));

    // With the input's own time stamps kept, the jump back is not corrected:
    // the second half's pictures land on the first half's times and are dropped.
    const std::string kept = ScratchFile("loop", "copyts.mp4");
    JobRun copyts = RunJob({twice}, {{"copyts", "1"}}, kept, {{"vcodec", "mpeg4"}, {"an", "1"}});
    ASSERT_TRUE(copyts.Opened) << copyts.OpenError;
    ASSERT_FALSE(copyts.Job->ExceptionRaised) << copyts.Job->ExceptionMsg;
    EXPECT_GT(copyts.Job->NbFramesDrop, 40);
}

TEST_F(LoopTest, JoinByStreamCopyGivesTheSummedLength)
{
    const std::string clip = test::MediaPath("h264_aac.mp4");
    const std::string out = ScratchFile("loop", "joined.mp4");
    JobRun run = RunJob({clip, clip}, {}, out, {{"vcodec", "copy"}, {"acodec", "copy"}}, true);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    EXPECT_TRUE(run.Job->Finished);
    const FileFacts source = Probe(clip);
    const FileFacts facts = Probe(out);
    const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
    const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(v && a);
    EXPECT_EQ(v->Packets, 2 * source.First(AVMEDIA_TYPE_VIDEO)->Packets);
    EXPECT_EQ(v->DecodedFrames, 2 * source.First(AVMEDIA_TYPE_VIDEO)->DecodedFrames);
    // The second copy's first sound packet is the encoder's delay its own
    // player skips: at the joint it would play after the first copy's sound.
    EXPECT_EQ(a->Packets, 2 * source.First(AVMEDIA_TYPE_AUDIO)->Packets - 1);
    EXPECT_NEAR(facts.Duration, 2 * source.Duration, 0.1);
}

TEST_F(LoopTest, StopMidJobLeavesAPlayableFile)
{
    const std::string out = ScratchFile("loop", "stopped.mp4");
    JobRun run = RunJob({LongClip()}, {}, out, {{"vcodec", "libx264"}, {"re", "1"}}, false, false);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    TCustomFFmpeg& job = *run.Job;
    job.ProgressInterval = 100000;
    std::atomic<int> frames{0};
    job.ProgressCallback = [&frames](TCustomFFmpeg*, int, int frameNumber, float, float, float, int64_t, int64_t,
                                     int64_t) { frames = frameNumber; };
    TConvertThread* thread = job.Start(true);
    ASSERT_NE(thread, nullptr);
    thread->Start();
    // Real-time pacing keeps the job going for six seconds: stop it a third of a second in.
    ASSERT_TRUE(test::PumpUntil([&] { return frames >= 10; }));
    job.Stop(true);
    EXPECT_FALSE(job.Finished);
    EXPECT_FALSE(job.ExceptionRaised) << job.ExceptionMsg;
    const FileFacts facts = Probe(out);
    ASSERT_TRUE(facts.Opened) << "the trailer was written";
    const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(v);
    EXPECT_GT(v->DecodedFrames, 5);
    EXPECT_LT(v->DecodedFrames, 150);
    // The reading stopped too: the sound ends with the pictures (the picture
    // encoder's look-ahead holds back a few of them).
    const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(a);
    EXPECT_LT(a->End, v->End + 1.0);
}

TEST_F(LoopTest, TruncatedInputKeepsWhatWasWrittenAndLeavesTheNextJobAlone)
{
    const std::string out = ScratchFile("loop", "truncated.avi");
    JobRun run = RunJob({test::MediaPath("truncated.avi")}, {}, out, {{"vcodec", "mpeg4"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    // A read error is the end of the file: the job completes without an error.
    EXPECT_FALSE(run.Job->ExceptionRaised);
    EXPECT_EQ(run.Job->ExceptionMsg, "");
    EXPECT_TRUE(run.Job->Finished);
    const FileFacts facts = Probe(out);
    ASSERT_TRUE(facts.Opened);
    const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(v);
    // Every picture the cut file still holds is in the output (and the first
    // once more, for the missing second one).
    const FileFacts source = Probe(test::MediaPath("truncated.avi"));
    ASSERT_TRUE(source.First(AVMEDIA_TYPE_VIDEO));
    EXPECT_GT(source.First(AVMEDIA_TYPE_VIDEO)->DecodedFrames, 10);
    EXPECT_EQ(v->DecodedFrames, source.First(AVMEDIA_TYPE_VIDEO)->DecodedFrames + 1);

    const std::string next = ScratchFile("loop", "next.avi");
    JobRun after = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, next, {{"vcodec", "mpeg4"}});
    ASSERT_TRUE(after.Opened) << after.OpenError;
    EXPECT_FALSE(after.Job->ExceptionRaised) << after.Job->ExceptionMsg;
    EXPECT_TRUE(after.Job->Finished);
    const FileFacts nextFacts = Probe(next);
    ASSERT_TRUE(nextFacts.First(AVMEDIA_TYPE_VIDEO));
    EXPECT_EQ(nextFacts.First(AVMEDIA_TYPE_VIDEO)->DecodedFrames, kMpeg4Mp3AviFrameTimes);
}

// Streams that open and read but from which no decoder gets a frame: the job
// fails with the stream's message and leaves no file without a track behind.
TEST_F(LoopTest, InputThatDecodesToNothingFailsTheJobAndLeavesNoOutput)
{
    const struct {
        const char* name;
        TOptions options;
        const char* message;
    } cases[] = {
        {"zeroed.mp4", {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, "Output stream #0.0 received no frame from its input"},
        {"zeroed_video.avi", {{"vcodec", "mpeg4"}, {"an", "1"}}, "Output stream #0.0 received no frame from its input"},
        {"zeroed_sound.mp3", {{"vn", "1"}, {"acodec", "libmp3lame"}},
         "Output stream #0.0 received no frame from its input"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = ScratchFile("loop", c.name);
        JobRun run = RunJob({test::MediaPath("zeroed.avi")}, {}, out, c.options);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        EXPECT_TRUE(run.Job->ExceptionRaised);
        EXPECT_FALSE(run.Job->Finished);
        EXPECT_EQ(run.Job->ExceptionMsg, c.message);
        struct stat st {};
        EXPECT_NE(stat(out.c_str(), &st), 0) << "the output is still there, " << st.st_size << " bytes";
    }
}

TEST_F(LoopTest, DecodingErrorEndsTheJobWithExitOnError)
{
    // Garbage in the middle of the picture data.
    const std::string broken = ScratchFile("loop", "broken.avi");
    {
        std::ifstream in(test::MediaPath("mpeg4_mp3.avi"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 20000 && i < bytes.size(); i += 7)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        std::ofstream out(broken, std::ios::binary);
        out << bytes;
    }
    // Without the option the broken packets are dropped and the job completes.
    const std::string kept = ScratchFile("loop", "kept.avi");
    JobRun tolerant = RunJob({broken}, {}, kept, {{"vcodec", "mpeg4"}});
    ASSERT_TRUE(tolerant.Opened) << tolerant.OpenError;
    EXPECT_FALSE(tolerant.Job->ExceptionRaised) << tolerant.Job->ExceptionMsg;
    EXPECT_TRUE(tolerant.Job->Finished);

    const std::string out = ScratchFile("loop", "xerror.avi");
    JobRun run = RunJob({broken}, {}, out, {{"vcodec", "mpeg4"}, {"xerror", "1"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    EXPECT_TRUE(run.Job->ExceptionRaised);
    EXPECT_FALSE(run.Job->Finished);
    EXPECT_EQ(run.Job->ExceptionMsg.rfind("Error while decoding stream #0.", 0), 0u) << run.Job->ExceptionMsg;
}

}  // namespace
}  // namespace tessaro::pipeline_test

namespace tessaro::pipeline_test {
namespace {

TEST_F(LoopTest, RecordingTimeAndInputSeekCutTheOutput)
{
    struct {
        const char* name;
        TOptions inputOptions, outputOptions;
        double length;
    } cases[] = {
        {"t 1", {}, {{"t", "1"}}, 1.0},
        {"ss 1", {{"ss", "1"}}, {}, 1.0},
        {"ss 0.5 t 1", {{"ss", "0.5"}}, {{"t", "1"}}, 1.0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = ScratchFile("cut", "cut.mp4");
        TOptions options = c.outputOptions;
        options.push_back({"vcodec", "mpeg4"});
        JobRun run = RunJob({test::MediaPath("h264_aac.mp4")}, c.inputOptions, out, options);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const FileFacts facts = Probe(out);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
        const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(v && a);
        EXPECT_NEAR(v->DecodedFrames, c.length * 25, 2);
        EXPECT_NEAR(static_cast<double>(a->DecodedSamples) / a->SampleRate, c.length, 0.05);
        // Nothing from before the seek point: both start at the beginning.
        EXPECT_LT(std::fabs(v->Start - a->Start), 0.04);
    }
}

}  // namespace
}  // namespace tessaro::pipeline_test

namespace tessaro::pipeline_test {
namespace {

// The seek lands on the key frame at 0.48 s: the three pictures before the
// start are not part of the output, and the first one is the source's at 0.6 s.
TEST_F(LoopTest, InputSeekBetweenKeyFramesStartsAtThePictureOfTheStart)
{
    const std::string source = test::MediaPath("video_only.mp4");
    const LumaPictures original = DecodeLuma(source);
    ASSERT_GE(original.Planes.size(), 50u);
    for (bool graph : {false, true}) {
        SCOPED_TRACE(graph ? "through a filter graph" : "without a graph");
        const std::string out = ScratchFile("trim", "trim.avi");
        TOptions options = {{"vcodec", "mpeg4"}, {"qscale", "2"}, {"t", "1"}};
        if (graph)
            options.push_back({"vfilters", "null"});
        JobRun run = RunJob({source}, {{"ss", "0.6"}}, out, options);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const LumaPictures trimmed = DecodeLuma(out);
        EXPECT_EQ(trimmed.Planes.size(), 25u);
        ASSERT_FALSE(trimmed.Planes.empty());
        ASSERT_EQ(trimmed.Width, original.Width);
        const double atStart = LumaPsnr(trimmed.Planes[0], original.Planes[15]);
        EXPECT_GT(atStart, 30.0);
        EXPECT_GT(atStart, LumaPsnr(trimmed.Planes[0], original.Planes[14]) + 3.0);
        EXPECT_GT(LumaPsnr(trimmed.Planes.back(), original.Planes[15 + trimmed.Planes.size() - 1]), 30.0);
    }
}

TEST_F(LoopTest, JoinOfUnlikeClipsScalesAndResamplesEachToTheOutput)
{
    const std::string out = ScratchFile("loop", "unlike.mp4");
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi"), test::MediaPath("h264_aac.mp4")}, {}, out,
                        {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, true);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const FileFacts facts = Probe(out);
    const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
    const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(v && a);
    // The picture settings are the last opened input's (1280x720, 25 fps):
    // the first clip is scaled up to them.
    EXPECT_EQ(v->Width, 1280);
    EXPECT_EQ(v->Height, 720);
    EXPECT_NEAR(v->End - v->Start, 4.0, 0.15);
    EXPECT_NEAR(static_cast<double>(a->DecodedSamples) / a->SampleRate, 4.0, 0.15);
    for (size_t i = 1; i < v->FramePts.size(); ++i)
        ASSERT_GT(v->FramePts[i], v->FramePts[i - 1]) << i;
}

}  // namespace
}  // namespace tessaro::pipeline_test
