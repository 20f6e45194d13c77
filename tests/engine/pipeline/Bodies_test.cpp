// The pipelined body (output stages on threads of their own) against the
// single-thread body: the same conversion must give the same packets, byte
// for byte, and stop, pause and the size limit must keep their meaning.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "BoundLibraries.h"
#include "TestExports.h"
#include "ThreadCount.h"
#include "PipelineTestSupport.h"
#include "engine/codec/FFmpegPtr.h"
#include "engine/transcode/pipeline/FrameStage.h"
#include "platform/core/SyncObjects.h"

namespace tessaro::pipeline_test {
namespace {

// Binds the converter libraries before each test, since every test here opens and runs jobs.
class BodiesTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

// One demuxed packet. The defaulted equality compares every field including the payload, so two
// lists match only packet by packet and byte by byte.
struct Packet {
    int Stream = 0;
    int64_t Pts = 0, Dts = 0, Duration = 0;
    int Flags = 0;
    std::string Data;
    bool operator==(const Packet&) const = default;
};

struct Packets {
    bool Opened = false;
    std::vector<std::string> Codecs;  // per stream
    std::vector<Packet> List;         // in file order
};

// Demuxes a file completely. Opened stays false, with no codecs or packets, when the file cannot
// be opened or its streams cannot be probed.
Packets ReadPackets(const std::string& file)
{
    Packets result;
    AVFormatContext* ic = nullptr;
    if (ff::avformat_open_input(&ic, file.c_str(), nullptr, nullptr) < 0)
        return result;
    // The owner takes the context right after a successful open, so the early return below still
    // closes it.
    AVFormatContextInputPtr owner(ic);
    if (ff::avformat_find_stream_info(ic, nullptr) < 0)
        return result;
    result.Opened = true;
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        result.Codecs.push_back(testff::avcodec_get_name(ic->streams[i]->codecpar->codec_id));
    AVPacketPtr packet(ff::av_packet_alloc());
    // One packet object is reused: the unref after each copy drops its buffer before the next
    // read. The loop ends the same way at end of file or on a read error.
    while (ff::av_read_frame(ic, packet.get()) >= 0) {
        result.List.push_back({packet->stream_index, packet->pts, packet->dts, packet->duration, packet->flags,
                               std::string(reinterpret_cast<const char*>(packet->data), packet->size)});
        ff::av_packet_unref(packet.get());
    }
    return result;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep the first iterator from being parsed as a function parameter
    // declaration.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Number of packets with the given stream index; it is 0 for a stream that was declared but never
// received a packet.
int CountOf(const Packets& packets, int stream)
{
    int n = 0;
    for (auto& p : packets.List)
        n += p.Stream == stream;
    return n;
}

// The first packet where the two differ, for the failure message.
std::string FirstDifference(const Packets& a, const Packets& b)
{
    // Only the common prefix is compared. If it matches, the lists differ only in length and the
    // counts are reported.
    const size_t n = std::min(a.List.size(), b.List.size());
    for (size_t i = 0; i < n; ++i)
        if (!(a.List[i] == b.List[i]))
            return Format("packet %d: stream %d/%d pts %d/%d size %d/%d", static_cast<int>(i), a.List[i].Stream,
                          b.List[i].Stream, a.List[i].Pts, b.List[i].Pts, static_cast<int>(a.List[i].Data.size()),
                          static_cast<int>(b.List[i].Data.size()));
    return Format("packet counts %d/%d", static_cast<int>(a.List.size()), static_cast<int>(b.List.size()));
}

// Asserts that both files open and hold packets, then compares codec names, packet lists and
// finally the raw bytes. The byte comparison also covers container header and trailer differences
// that the packet list cannot show.
void ExpectSamePackets(const std::string& pipelined, const std::string& single)
{
    const Packets a = ReadPackets(pipelined);
    const Packets b = ReadPackets(single);
    ASSERT_TRUE(a.Opened && b.Opened);
    ASSERT_FALSE(a.List.empty());
    EXPECT_EQ(a.Codecs, b.Codecs);
    EXPECT_TRUE(a.List == b.List) << FirstDifference(a, b);
    EXPECT_TRUE(FileBytes(pipelined) == FileBytes(single)) << "the files differ";
}

// Runs the conversion with the given body (Prepare may install callbacks);
// the job is returned for checks.
JobRun Convert(const std::vector<std::string>& inputs, const TOptions& options, const std::string& out, bool join,
               bool pipelined, const std::function<void(TCustomFFmpeg&)>& prepare = {})
{
    // The job is opened here and started below, so prepare and the body choice are in place before
    // the conversion runs.
    JobRun run = RunJob(inputs, {}, out, options, join, false);
    EXPECT_TRUE(run.Opened) << run.OpenError;
    // On an open failure the run is returned with OpenError set. The EXPECT above records the
    // failure without ending the caller's loop.
    if (!run.Opened)
        return run;
    if (prepare)
        prepare(*run.Job);
    run.Job->PipelinedBody = pipelined;
    // Start(false) runs the conversion to its end before returning. The hook test relies on this
    // when it expects the single-thread body to call the hook on this thread.
    run.Job->Start(false);
    EXPECT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    EXPECT_TRUE(run.Job->Finished);
    return run;
}

// Converts each case twice, pipelined and single-thread, and requires identical files. The
// expected codecs must then appear in stream order, each stream with at least one packet.
TEST_F(BodiesTest, BothBodiesGiveTheSamePackets)
{
    const std::string h264 = test::MediaPath("h264_aac.mp4");
    const std::string avi = test::MediaPath("mpeg4_mp3.avi");
    const struct {
        const char* name;
        std::vector<std::string> inputs;
        TOptions options;
        bool join;
        std::vector<const char*> codecs;
    } cases[] = {
        {"h264_aac.mp4",
         {h264},
         {{"vcodec", "libx264"}, {"b", "800000"}, {"acodec", "aac"}, {"ab", "128000"}, {"ar", "44100"}},
         false,
         {"h264", "aac"}},
        {"scaled_cropped.mp4",
         {h264},
         {{"vcodec", "mpeg4"}, {"b", "600000"}, {"s", "640x352"}, {"croptop", "16"}, {"cropbottom", "16"}, {"cropleft", "32"},
          {"cropright", "8"}, {"acodec", "aac"}},
         false,
         {"mpeg4", "aac"}},
        // libx264 is left out of the scaled cases: on scaled pictures it does
        // not repeat its own output from one run to the next.
        {"joined.mp4", {avi, h264}, {{"vcodec", "mpeg4"}, {"b", "300000"}, {"s", "320x240"}, {"acodec", "aac"}}, true,
         {"mpeg4", "aac"}},
        {"audio_only.m4a", {h264}, {{"vn", "1"}, {"acodec", "aac"}, {"ar", "22050"}, {"ac", "1"}}, false, {"aac"}},
        {"frame_limit.mp4", {h264}, {{"vcodec", "libx264"}, {"vframes", "20"}, {"acodec", "aac"}}, false,
         {"h264", "aac"}},
        {"size_limit.avi", {h264}, {{"vcodec", "mpeg4"}, {"qscale", "1"}, {"fs", "600000"}}, false,
         {"mpeg4", "mp3"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pipelined = ScratchFile("bodies", std::string("pipelined_") + c.name);
        const std::string single = ScratchFile("bodies", std::string("single_") + c.name);
        Convert(c.inputs, c.options, pipelined, c.join, true);
        Convert(c.inputs, c.options, single, c.join, false);
        ExpectSamePackets(pipelined, single);
        const Packets packets = ReadPackets(pipelined);
        ASSERT_EQ(packets.Codecs.size(), c.codecs.size());
        // The codec at index i must be the codec of stream i, and that stream must carry packets.
        for (size_t i = 0; i < c.codecs.size(); ++i) {
            EXPECT_EQ(packets.Codecs[i], c.codecs[i]);
            EXPECT_GT(CountOf(packets, static_cast<int>(i)), 0) << "stream " << i;
        }
    }
}

// What a hook saw of each picture.
struct HookCall {
    // The 1-based picture number passed to the hook.
    int FrameNumber = 0;
    // The timestamp the hook was given, which it also uses to pick its fill colour.
    int64_t Pts = 0;
    bool operator==(const HookCall&) const = default;
};

// With a hook the pipelined body runs it on a stage ahead of the encoding:
// the hook still sees every picture in order with its own clock, and its
// edits (which depend on both) reach the same packets.
TEST_F(BodiesTest, WithAHookBothBodiesGiveTheSamePacketsAndHookCalls)
{
    const std::string h264 = test::MediaPath("h264_aac.mp4");
    // Like the first test's cases, but each run also installs a drawing hook and the two runs must
    // give the same hook calls. stopped_hook also checks that a stop asked for by the hook lands
    // at the same picture in both bodies.
    const struct {
        const char* name;
        TOptions options;
        int stopAfter;  // the hook asks to stop at this call (0: never)
    } cases[] = {
        {"libx264.mp4", {{"vcodec", "libx264"}, {"b", "800000"}, {"acodec", "aac"}}, 0},
        {"scaled_cropped.mp4",
         {{"vcodec", "mpeg4"}, {"b", "600000"}, {"s", "640x352"}, {"croptop", "16"}, {"cropleft", "32"},
          {"acodec", "aac"}},
         0},
        {"stopped_hook.mp4", {{"vcodec", "mpeg4"}, {"qscale", "3"}, {"an", "1"}}, 12},
        {"frame_limit.mp4", {{"vcodec", "libx264"}, {"vframes", "20"}, {"acodec", "aac"}}, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 0 holds the pipelined run and index 1 the single-thread run, matching body == 0 in
        // the Convert call.
        std::vector<HookCall> calls[2];
        std::thread::id hookThread[2];
        const std::string out[2] = {ScratchFile("bodies_hook", std::string("pipelined_") + c.name),
                                    ScratchFile("bodies_hook", std::string("single_") + c.name)};
        for (int body = 0; body < 2; ++body) {
            Convert({h264}, c.options, out[body], false, body == 0, [&](TCustomFFmpeg& job) {
                // body is captured by value so each run's callback writes to its own slots.
                job.HookCallback = [&, body](TCustomFFmpeg*, TBitmap* bitmap, int frameNumber, int64_t pts,
                                             bool& update, bool& stopHook) {
                    calls[body].push_back({frameNumber, pts});
                    hookThread[body] = std::this_thread::get_id();
                    // A bar that moves with the frame number, a shade from the clock.
                    const int x = (frameNumber * 8) % std::max(1, bitmap->Width() - 16);
                    // The colour comes from pts, so a hook handed a different clock paints
                    // different pixels and the packet comparison fails.
                    bitmap->FillRect({x, 0, x + 16, bitmap->Height()}, static_cast<TColor>((pts / 1000) & 0xFFFFFF));
                    update = true;
                    // Recomputed on every call; it becomes true at the stopAfter-th call, so with
                    // 12 the check below expects exactly 12 calls.
                    stopHook = c.stopAfter > 0 && static_cast<int>(calls[body].size()) >= c.stopAfter;
                };
            });
        }
        ASSERT_FALSE(calls[0].empty());
        EXPECT_TRUE(calls[0] == calls[1]) << calls[0].size() << " and " << calls[1].size() << " calls";
        for (size_t i = 0; i < calls[0].size(); ++i)
            EXPECT_EQ(calls[0][i].FrameNumber, static_cast<int>(i) + 1);
        if (c.stopAfter > 0) {
            EXPECT_EQ(calls[0].size(), static_cast<size_t>(c.stopAfter));
        }
        // hookThread holds only the thread of the last call.
        EXPECT_EQ(hookThread[1], std::this_thread::get_id()) << "the single-thread body runs the hook inline";
        // On two or fewer usable cores the pipelined body runs single-threaded, so the hook may
        // run on this thread there.
        if (UsableCores() > 2) {
            EXPECT_NE(hookThread[0], std::this_thread::get_id());
        }
        ExpectSamePackets(out[0], out[1]);
    }
}

// These are shared with the captureless lambda that stands in for ff::avcodec_send_frame, which
// cannot capture state.
TEvent secondHookBegan;
std::atomic<int> picturesSent{0};
std::atomic<bool> overlapSeen{false};
decltype(ff::avcodec_send_frame) realSend = nullptr;

// The encoder takes the first picture only once the hook has begun on the
// second: the two run at once, or the hook would wait for the encoder.
TEST_F(BodiesTest, PipelinedBodyRunsTheHookOfTheNextPictureWhileTheEncoderTakesThePictureBefore)
{
    if (UsableCores() <= 2)
        GTEST_SKIP() << "the pipelined body runs single-threaded on two cores";
    secondHookBegan.ResetEvent();
    picturesSent = 0;
    overlapSeen = false;
    realSend = ff::avcodec_send_frame;
    // The first video picture's submission blocks for up to 20 s waiting for the second picture's
    // hook. A body that reached that hook only after this call returned would time out here,
    // leaving overlapSeen false.
    ff::avcodec_send_frame = [](AVCodecContext* context, const AVFrame* frame) {
        // A null frame is a flush and is not counted; the type check keeps other encoders out of
        // the count.
        if (frame && context->codec_type == AVMEDIA_TYPE_VIDEO && ++picturesSent == 1)
            overlapSeen = secondHookBegan.WaitFor(20000) == TWaitResult::wrSignaled;
        return realSend(context, frame);
    };
    const std::string out = ScratchFile("bodies_hook", "overlap.mp4");
    JobRun run = Convert({test::MediaPath("h264_aac.mp4")}, {{"vcodec", "mpeg4"}, {"an", "1"}}, out, false, true,
                         [](TCustomFFmpeg& job) {
                             job.HookCallback = [](TCustomFFmpeg*, TBitmap*, int frameNumber, int64_t, bool&, bool&) {
                                 if (frameNumber == 2)
                                     secondHookBegan.SetEvent();
                             };
                         });
    // The real function is restored before the checks, so later tests submit frames normally.
    ff::avcodec_send_frame = realSend;
    EXPECT_TRUE(overlapSeen);
    // More than one submitted picture shows the run went on past the blocked one.
    EXPECT_GT(picturesSent.load(), 1);
}

TEST_F(BodiesTest, TwoPassLibx264GivesTheSameLogAndPackets)
{
    // The working directory is switched to the scratch folder for the passes and switched back
    // after both bodies have run.
    const std::string folder = test::MakeScratchFolder("bodies_passes");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::string logs[2];
    for (int body = 0; body < 2; ++body) {
        const bool pipelined = body == 0;
        const std::string out = folder + (pipelined ? "/pipelined.mp4" : "/single.mp4");
        // Both passes use the same out path, and the first pass's log is looked up beside that
        // path.
        for (const char* pass : {"1", "2"}) {
            Convert({test::MediaPath("h264_aac.mp4")}, {{"vcodec", "libx264"}, {"b", "400000"}, {"pass", pass},
                                                        {"acodec", "aac"}},
                    out, false, pipelined);
            // The log is read right after pass 1, before pass 2 runs.
            if (std::string(pass) == "1")
                logs[body] = FileBytes(out + "-ffmpeg2pass-0.log");  // the log sits beside its output
        }
    }
    std::filesystem::current_path(previous);
    EXPECT_FALSE(logs[0].empty());
    EXPECT_TRUE(logs[0] == logs[1]) << "the first passes' logs differ";
    ExpectSamePackets(folder + "/pipelined.mp4", folder + "/single.mp4");
}

// A threaded pipelined job held at its first progress report.
struct HeldJob {
    // Run owns the job, Held is signalled once the job has paused itself, and Thread is what
    // Start(true) returned.
    JobRun Run;
    TEvent Held;
    TConvertThread* Thread = nullptr;
};

// Opens a pipelined libx264/AAC job, starts it on its own thread and returns once the progress
// callback has paused it. The caller then resumes or stops the job.
void StartHeld(HeldJob& held, const std::string& out)
{
    held.Run = RunJob({test::MediaPath("h264_aac.mp4")}, {}, out,
                      {{"vcodec", "libx264"}, {"acodec", "aac"}}, false, false);
    ASSERT_TRUE(held.Run.Opened) << held.Run.OpenError;
    TCustomFFmpeg& job = *held.Run.Job;
    job.PipelinedBody = true;
    // An interval of 0 makes the callback fire every round, so the pause comes at the first round
    // that has a frame.
    job.ProgressInterval = 0;
    // The report runs on the job's thread: the pause takes effect at the
    // very next round, with frames still in the stages.
    HeldJob* self = &held;
    job.ProgressCallback = [self](TCustomFFmpeg* sender, int, int frameNumber, float, float, float, int64_t,
                                  int64_t, int64_t) {
        // The IsSet guard limits the pause to one time, so reports after a Resume do not pause the
        // job again.
        if (!self->Held.IsSet() && frameNumber > 0) {
            sender->Pause();
            self->Held.SetEvent();
        }
    };
    // The returned thread is started separately, after the callback is installed.
    held.Thread = job.Start(true);
    ASSERT_NE(held.Thread, nullptr);
    held.Thread->Start();
    ASSERT_EQ(held.Held.WaitFor(60000), TWaitResult::wrSignaled);
}

// A pipelined run paused mid-stream and then resumed must give the same file as an unpaused
// single-thread run.
TEST_F(BodiesTest, PausedAndResumedJobGivesTheSamePackets)
{
    const std::string paused = ScratchFile("bodies", "paused.mp4");
    const std::string single = ScratchFile("bodies", "unpaused.mp4");
    HeldJob held;
    StartHeld(held, paused);
    TCustomFFmpeg& job = *held.Run.Job;
    EXPECT_TRUE(job.Paused());
    job.Resume();
    // JobEndedEvent signals when the threaded job ends; the wait is bounded at 60 s.
    ASSERT_EQ(job.JobEndedEvent->WaitFor(60000), TWaitResult::wrSignaled);
    EXPECT_TRUE(job.Finished);
    EXPECT_FALSE(job.ExceptionRaised) << job.ExceptionMsg;
    Convert({test::MediaPath("h264_aac.mp4")}, {{"vcodec", "libx264"}, {"acodec", "aac"}}, single, false, false);
    ExpectSamePackets(paused, single);
}

TEST_F(BodiesTest, StopWhileHeldLeavesAPlayableShorterFile)
{
    const std::string out = ScratchFile("bodies", "stopped.mp4");
    HeldJob held;
    StartHeld(held, out);
    TCustomFFmpeg& job = *held.Run.Job;
    // Stops while the job is paused with frames still in the stages. Finished stays false with no
    // exception, and the file must still be readable and hold fewer frames than the source.
    job.Stop(true);
    EXPECT_FALSE(job.Finished);
    EXPECT_FALSE(job.ExceptionRaised) << job.ExceptionMsg;
    const FileFacts facts = Probe(out);
    ASSERT_TRUE(facts.Opened) << "the trailer was written";
    const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(v);
    EXPECT_GT(v->DecodedFrames, 0);
    EXPECT_LT(v->DecodedFrames, 50);  // the source has 50
}

// Stopped before it wrote a packet (the session ending as a task starts), a
// job leaves no file that holds only the muxer's header.
TEST_F(BodiesTest, StopBeforeTheFirstPacketLeavesNoOutput)
{
    const std::string out = ScratchFile("bodies", "unstarted.mp4");
    JobRun run = RunJob({test::MediaPath("h264_aac.mp4")}, {}, out, {{"vcodec", "libx264"}, {"acodec", "aac"}}, false,
                        false);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    TCustomFFmpeg& job = *run.Job;
    TConvertThread* thread = job.Start(true);
    ASSERT_NE(thread, nullptr);
    // The pause is set before the thread starts, so the job holds at its first pause point.
    // PauseHeldEvent tells the test it is holding.
    job.Pause();
    thread->Start();
    ASSERT_EQ(job.PauseHeldEvent->WaitFor(60000), TWaitResult::wrSignaled);
    EXPECT_TRUE(std::filesystem::exists(out)) << "held after the output was opened";
    job.Stop(true);
    EXPECT_FALSE(job.Finished);
    EXPECT_FALSE(job.ExceptionRaised) << job.ExceptionMsg;
    // After the stop, the output file that had only been opened is removed.
    EXPECT_FALSE(std::filesystem::exists(out));
}

using test::ThreadCount;

// Sound alone from a decoder that costs next to nothing: a stage thread would
// only add hand-offs, so the sound is encoded on the job's thread.
TEST_F(BodiesTest, SoundOnlyConversionFromACheapDecoderStartsNoStageThread)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Instrumented, reading and decoding the WAV cost enough that a thread pays.
    GTEST_SKIP() << "the decoder is not cheap in a sanitizer build";
#endif
    const std::string out = ScratchFile("bodies", "song.mp3");
    JobRun run = RunJob({test::MediaPath("audio.wav")}, {}, out, {{"acodec", "libmp3lame"}, {"ab", "192000"}}, false,
                        false);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    TCustomFFmpeg& job = *run.Job;
    job.PipelinedBody = true;
    job.ProgressInterval = 0;
    // The thread count before the start is the baseline; the callback samples the count at each
    // progress report.
    const int before = ThreadCount();
    int most = 0;
    job.ProgressCallback = [&](TCustomFFmpeg*, int, int, float, float, float, int64_t, int64_t, int64_t) {
        // Reports come during encoding, so the largest sample is the busiest point seen.
        most = std::max(most, ThreadCount());
    };
    job.Start(false);
    EXPECT_FALSE(job.ExceptionRaised) << job.ExceptionMsg;
    EXPECT_TRUE(job.Finished);
    // A value above zero shows at least one report ran and took a sample.
    EXPECT_GT(most, 0) << "no progress was reported";
    // Equal to the baseline means no extra thread was alive at any report.
    EXPECT_EQ(most, before);
}

// These are shared with the captureless lambda that replaces ff::avcodec_send_frame.
std::atomic<int> videoFramesSent{0};
decltype(ff::avcodec_send_frame) realSendFrame = nullptr;

TEST_F(BodiesTest, EncoderFailureInAStageEndsTheJobWithItsMessage)
{
    // The tenth picture's submission fails on the video stage's thread.
    realSendFrame = ff::avcodec_send_frame;
    videoFramesSent = 0;
    // The counter is incremented before the comparison, so the tenth video picture and every one
    // after it fail with EINVAL. Flushes and audio frames pass through to the real call.
    ff::avcodec_send_frame = [](AVCodecContext* context, const AVFrame* frame) {
        if (frame && context->codec_type == AVMEDIA_TYPE_VIDEO && ++videoFramesSent >= 10)
            return AVERROR(EINVAL);
        return realSendFrame(context, frame);
    };
    // With a hook the failure passes through the hook stage that feeds the
    // video stage.
    for (const bool hooked : {false, true}) {
        SCOPED_TRACE(hooked ? "with a hook" : "without a hook");
        // Reset on each pass so the hooked run also fails at its own tenth picture.
        videoFramesSent = 0;
        const std::string out = ScratchFile("bodies", "failing.mp4");
        JobRun run = RunJob({test::MediaPath("h264_aac.mp4")}, {}, out, {{"vcodec", "libx264"}, {"acodec", "aac"}},
                            false, false);
        // The job is started only when it opened; the EXPECT below reports an open failure and
        // skips the remaining checks.
        if (run.Opened) {
            if (hooked)
                run.Job->HookCallback = [](TCustomFFmpeg*, TBitmap* bitmap, int, int64_t, bool& update, bool&) {
                    bitmap->FillRect({0, 0, 8, 8}, 0xFFFFFF);
                    update = true;
                };
            run.Job->PipelinedBody = true;
            run.Job->Start(false);
        }
        EXPECT_TRUE(run.Opened) << run.OpenError;
        if (!run.Opened)
            continue;
        EXPECT_TRUE(run.Job->ExceptionRaised);
        // The stage's failure reaches the job as the video encoder's message, not as a generic
        // error.
        EXPECT_EQ(run.Job->ExceptionMsg, "Video encoding failed");
        EXPECT_FALSE(run.Job->Finished);
        // The encoders are closed even though the job ended in failure.
        EXPECT_TRUE(run.Job->OpenEncoderList.empty());
    }
    // Restored only after both runs, since each run needs the failing replacement.
    ff::avcodec_send_frame = realSendFrame;
}

}  // namespace
}  // namespace tessaro::pipeline_test
