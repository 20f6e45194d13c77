// The audio path: resampling and remixing, exact PCM, volume, A/V alignment,
// and the resamplers' owners when a rate change's hand-over fails.
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>

#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

// Length in seconds from the decoded sample count, cast so the division is not integral. For
// example, 96000 samples at 48000 Hz give 2.0 s.
double SoundSeconds(const StreamFacts& s) { return static_cast<double>(s.DecodedSamples) / s.SampleRate; }

TEST_F(AudioTest, ResampleAndDownmixKeepTheDuration)
{
    // A six-channel 48 kHz source, made by the job itself.
    const std::string six = ScratchFile("audio", "six.wav");
    // The first job upmixes and resamples the stock clip into the common source for every case
    // below. A failure here stops the test before the loop.
    JobRun make = RunJob({test::MediaPath("audio.wav")}, {}, six, {{"ac", "6"}, {"ar", "48000"}});
    ASSERT_TRUE(make.Opened) << make.OpenError;
    ASSERT_FALSE(make.Job->ExceptionRaised) << make.Job->ExceptionMsg;
    const FileFacts source = Probe(six);
    const StreamFacts* sa = source.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(sa);
    ASSERT_EQ(sa->Channels, 6);
    ASSERT_EQ(sa->SampleRate, 48000);
    const FileFacts original = Probe(test::MediaPath("audio.wav"));
    // The upmix may change the length by at most a millisecond against the stock clip, so later
    // comparisons against sa are not skewed by drift from this step.
    EXPECT_NEAR(SoundSeconds(*sa), SoundSeconds(*original.First(AVMEDIA_TYPE_AUDIO)), 0.001);

    // Each case converts the six-channel file to one layout and rate. The slack for mono MP3 at
    // 22050 Hz is 2 × 1152 / 22050 ≈ 0.104 s, and for AAC at 44100 Hz it is 2 × 1024 / 44100 ≈
    // 0.046 s. The WAV cases get 1 ms.
    struct {
        const char* name;
        const char* file;
        TOptions options;
        int channels, rate;
        double slack;  // the encoder's start delay and last frame
    } cases[] = {
        {"stereo wav", "stereo.wav", {{"ac", "2"}, {"ar", "48000"}}, 2, 48000, 0.001},
        {"mono 22.05 kHz wav", "mono.wav", {{"ac", "1"}, {"ar", "22050"}}, 1, 22050, 0.001},
        {"mono 22.05 kHz mp3", "mono.mp3", {{"ac", "1"}, {"ar", "22050"}}, 1, 22050, 2 * 1152.0 / 22050},
        {"stereo 44.1 kHz aac", "stereo.m4a", {{"ac", "2"}, {"ar", "44100"}, {"acodec", "aac"}}, 2, 44100,
         2 * 1024.0 / 44100},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = ScratchFile("audio", c.file);
        // Every case starts from the six-channel file rather than the stock clip, so a downmix
        // always takes place alongside the resampling.
        JobRun run = RunJob({six}, {}, out, c.options);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const FileFacts facts = Probe(out);
        const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->Channels, c.channels);
        EXPECT_EQ(a->SampleRate, c.rate);
        // The output may be at most 2 ms shorter than the source, and with the upper bound it must
        // be no longer than source plus slack plus 2 ms. A 2.000 s source converted to mono MP3
        // must land between 1.998 s and about 2.106 s.
        EXPECT_GE(SoundSeconds(*a), SoundSeconds(*sa) - 0.002);
        EXPECT_LE(SoundSeconds(*a), SoundSeconds(*sa) + c.slack + 0.002);
    }
}

// Checks that WAV to WAV without options copies every sample. It then checks that the volume
// option turns each sample into four times its value, clamped to the 16-bit range.
TEST_F(AudioTest, WavToWavIsSampleExactAndVolumeQuadruplesWithClipping)
{
    const FileFacts source = Probe(test::MediaPath("audio.wav"), true, true);
    const StreamFacts* sa = source.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(sa);
    ASSERT_FALSE(sa->Pcm.empty());

    const std::string same = ScratchFile("audio", "same.wav");
    JobRun run = RunJob({test::MediaPath("audio.wav")}, {}, same, {});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const FileFacts copy = Probe(same, true, true);
    ASSERT_TRUE(copy.First(AVMEDIA_TYPE_AUDIO));
    // The whole sample vector is compared, so one changed sample, a dropped sample or a shifted
    // start all fail.
    EXPECT_TRUE(copy.First(AVMEDIA_TYPE_AUDIO)->Pcm == sa->Pcm);

    const std::string loud = ScratchFile("audio", "loud.wav");
    JobRun louder = RunJob({test::MediaPath("audio.wav")}, {}, loud, {{"vol", "1024"}});
    ASSERT_TRUE(louder.Opened) << louder.OpenError;
    ASSERT_FALSE(louder.Job->ExceptionRaised) << louder.Job->ExceptionMsg;
    const FileFacts louderFacts = Probe(loud, true, true);
    const StreamFacts* d = louderFacts.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(d);
    // Equal length is asserted first so the loop can index both vectors with the same i.
    ASSERT_EQ(d->Pcm.size(), sa->Pcm.size());
    int clipped = 0;
    for (size_t i = 0; i < sa->Pcm.size(); ++i) {
        // The product is computed in int, so it cannot overflow for 16-bit input before clamping.
        // For example, 10000 becomes 40000 and is clamped to 32767, and -9000 becomes -36000 and
        // is clamped to -32768.
        const int expected = std::clamp(4 * sa->Pcm[i], -32768, 32767);
        ASSERT_EQ(d->Pcm[i], expected) << i;
        // Counts the samples where the clamp changed the value, so the test shows that the
        // clamping path was actually reached.
        clipped += expected != 4 * sa->Pcm[i];
    }
    // The source peaks at 40% of full scale: four times reaches the limits.
    EXPECT_GT(clipped, 0);
}

TEST_F(AudioTest, VolumeClampsAtTheSixteenBitLimits)
{
    // Four times louder certainly reaches both limits.
    const std::string loud = ScratchFile("audio", "clip.wav");
    // Only the counts of samples pinned at 32767 and at -32768 are checked, not exact values. Both
    // the positive and the negative clamp must be hit.
    JobRun run = RunJob({test::MediaPath("audio.wav")}, {}, loud, {{"vol", "4096"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const FileFacts facts = Probe(loud, true, true);
    const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(a);
    int top = 0, bottom = 0;
    for (int16_t v : a->Pcm) {
        top += v == 32767;
        bottom += v == -32768;
    }
    EXPECT_GT(top, 0);
    EXPECT_GT(bottom, 0);
}

// Encodes the same H.264/AAC clip into three containers. In each, the audio and video streams must
// start within one frame of each other and last within one frame of each other.
TEST_F(AudioTest, SoundAndPicturesStartAndEndTogether)
{
    struct {
        const char* file;
        TOptions options;
    } cases[] = {
        {"sync.avi", {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}}},
        {"sync.flv", {{"ar", "44100"}}},
        {"sync.mp4", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = ScratchFile("sync", c.file);
        JobRun run = RunJob({test::MediaPath("h264_aac.mp4")}, {}, out, c.options);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
        const FileFacts facts = Probe(out, false);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
        const StreamFacts* a = facts.First(AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(v && a);
        // One frame at 25 fps is 0.04 s. For example, video from 0.000 to 10.000 s and audio from
        // 0.021 to 10.034 s pass: the starts differ by 0.021 and the lengths by 0.013.
        const double frame = 1.0 / 25;
        EXPECT_LT(std::fabs(v->Start - a->Start), frame) << v->Start << " " << a->Start;
        // Lengths are compared rather than end times, so an offset already counted in the start
        // check is not counted again.
        EXPECT_LT(std::fabs((v->End - v->Start) - (a->End - a->Start)), frame)
            << v->End - v->Start << " " << a->End - a->Start;
    }
}

// Resamplers alive (made minus freed), and whether the next frame buffer
// fails: armed once a resampler for the second half's rate is made.
std::atomic<int> liveResamplers{0};
// These are globals because the replacements below are plain functions stored in the ff:: function
// pointers, so they cannot capture test state.
std::atomic<bool> failFrameBuffers{false};
constexpr int SecondHalfRate = 22050;
// The saved originals let the wrappers forward to the real calls and let the test put them back
// afterwards.
decltype(ff::swr_alloc_set_opts2) realAllocResampler = nullptr;
decltype(ff::swr_free) realFreeResampler = nullptr;
decltype(ff::av_frame_get_buffer) realFrameGetBuffer = nullptr;

// Wraps resampler setup: it counts newly made contexts and arms the frame-buffer failure once a
// resampler with 22050 Hz 16-bit input has been set up successfully.
int CountingAllocResampler(SwrContext** ps, AVChannelLayout* outLayout, AVSampleFormat outFormat, int outRate,
                           AVChannelLayout* inLayout, AVSampleFormat inFormat, int inRate, int logOffset,
                           void* logContext)
{
    // swr_alloc_set_opts2 may reuse a non-null *ps. Only a null one yields a new context, so
    // reusing an existing context does not raise the count.
    const bool fresh = *ps == nullptr;
    int result = realAllocResampler(ps, outLayout, outFormat, outRate, inLayout, inFormat, inRate, logOffset,
                                    logContext);
    if (result >= 0 && fresh)
        ++liveResamplers;
    if (result >= 0 && inRate == SecondHalfRate && inFormat == AV_SAMPLE_FMT_S16)
        failFrameBuffers = true;
    return result;
}

void CountingFreeResampler(SwrContext** s)
{
    // Decrements only for a live context. Freeing a null pointer releases nothing and must not
    // lower the count.
    if (s && *s)
        --liveResamplers;
    realFreeResampler(s);
}

int FailingFrameGetBuffer(AVFrame* frame, int align)
{
    // Once armed, every later frame-buffer request fails with ENOMEM, not just the first one.
    return failFrameBuffers ? AVERROR(ENOMEM) : realFrameGetBuffer(frame, align);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splices two MP3 encodings at different rates into one stream and makes the frame buffers fail
// once the second rate's resampler exists. The job must then fail with its message while the live
// resampler count returns to zero.
TEST_F(AudioTest, RateChangeWhoseHandOverFails_FreesEveryResampler)
{
    // An MP3 stream whose rate drops half-way: two encodings end to end.
    std::string halves;
    for (const char* rate : {"44100", "22050"}) {
        const std::string half = ScratchFile("audio", std::string("half") + rate + ".mp3");
        // Setting id3v2_version to 0 and write_xing to 0 keeps a tag and an info frame out of each
        // half, so the spliced file is audio frames end to end.
        JobRun make = RunJob({test::MediaPath("audio.wav")}, {}, half,
                             {{"acodec", "libmp3lame"}, {"ar", rate}, {"id3v2_version", "0"}, {"write_xing", "0"}});
        ASSERT_TRUE(make.Opened) << make.OpenError;
        ASSERT_FALSE(make.Job->ExceptionRaised) << make.Job->ExceptionMsg;
        halves += ReadBytes(half);
    }
    const std::string changing = ScratchFile("audio", "changing.mp3");
    // The temporary stream is flushed and closed at the end of this statement, before the job
    // opens the file.
    std::ofstream(changing, std::ios::binary) << halves;

    // Raw PCM out takes a frame per block, so handing over what the first
    // rate's resampler still holds needs a frame buffer, which then fails.
    realAllocResampler = ff::swr_alloc_set_opts2;
    // Originals are saved and the counters reset before swapping, since the globals keep their
    // values across tests in the process.
    realFreeResampler = ff::swr_free;
    realFrameGetBuffer = ff::av_frame_get_buffer;
    liveResamplers = 0;
    failFrameBuffers = false;
    ff::swr_alloc_set_opts2 = &CountingAllocResampler;
    ff::swr_free = &CountingFreeResampler;
    ff::av_frame_get_buffer = &FailingFrameGetBuffer;
    const std::string out = ScratchFile("audio", "changing.wav");
    // A 48000 Hz output means both halves, at 44100 and 22050 Hz, need a resampler.
    JobRun run = RunJob({changing}, {}, out, {{"ar", "48000"}});
    // The outcome is read before the job is destroyed, since run.Job is null after the reset.
    const bool failed = run.Opened && run.Job->ExceptionRaised;
    const std::string message = run.Job ? run.Job->ExceptionMsg : "";
    // The job is destroyed while the counting free is still installed, so the frees done during
    // its cleanup lower liveResamplers. Restoring the originals first would leave those frees
    // uncounted.
    run.Job.reset();
    ff::swr_alloc_set_opts2 = realAllocResampler;
    ff::swr_free = realFreeResampler;
    ff::av_frame_get_buffer = realFrameGetBuffer;
    ASSERT_TRUE(run.Opened) << run.OpenError;
    // This shows the 22050 Hz resampler was actually made, so the failure path was really taken.
    EXPECT_TRUE(failFrameBuffers);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "Out of memory in do_audio_out");
    // Zero means every counted resampler, for both rates, was freed even though the job ended in
    // failure.
    EXPECT_EQ(liveResamplers, 0);
}

}  // namespace
}  // namespace tessaro::pipeline_test
