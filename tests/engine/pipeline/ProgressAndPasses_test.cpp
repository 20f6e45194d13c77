// The progress report, two-pass encoding, and the statistics file.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

class ProgressTest : public ::testing::Test {
protected:
    // The converter libraries are bound before each test, before any job is built.
    void SetUp() override { test::BindConverterLibraries(); }
};

TEST_F(ProgressTest, FiguresRiseWithinTheInputAndTheSummaryIsLogged)
{
    // Captures log lines at verbose level so the final summary lines can be searched.
    LogCapture log(llVerbose);
    const std::string out = ScratchFile("progress", "progress.mp4");
    JobRun run = RunJob({test::MediaPath("h264_aac.mp4")}, {}, out, {{"vcodec", "mpeg4"}}, false, false);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    // Set after RunJob with start false and before Start, so they are in effect for the whole run.
    run.Job->ProgressInterval = 0;  // a report after every packet
    run.Job->TotalDuration = 2000000;
    run.Job->Start(false);
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    ASSERT_GT(run.ProgressFrames.size(), 20u);
    for (size_t i = 1; i < run.ProgressFrames.size(); ++i)
        EXPECT_GE(run.ProgressFrames[i], run.ProgressFrames[i - 1]) << i;
    EXPECT_EQ(run.ProgressFrames.back(), 50);
    for (int64_t d : run.ProgressDurations) {
        EXPECT_GE(d, 0);
        // The total is 2,000,000 µs; the 2,100,000 bound leaves 100 ms of slack.
        EXPECT_LE(d, 2100000);
    }
    EXPECT_TRUE(log.Contains("video:"));
    EXPECT_TRUE(log.Contains("muxing overhead"));
}

// libx264 holds its first pictures while the sound is written: the time stays
// at 0 until the first picture is out instead of running ahead and falling back.
// Its last packets carry a negative quality.
TEST_F(ProgressTest, TimeNeverFallsAndQualityStaysInRangeWithLibx264)
{
    const std::string out = ScratchFile("progress", "x264.mp4");
    JobRun run = RunJob({test::MediaPath("h264_aac.mp4")}, {}, out, {{"vcodec", "libx264"}, {"rc-lookahead", "10"}, {"s", "320x180"}},
                        false, false);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    run.Job->ProgressInterval = 0;
    run.Job->Start(false);
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    ASSERT_GT(run.ProgressDurations.size(), 20u);
    // ASSERT stops at the first drop, so a regression reports one index rather than a cascade.
    for (size_t i = 1; i < run.ProgressDurations.size(); ++i)
        ASSERT_GE(run.ProgressDurations[i], run.ProgressDurations[i - 1]) << i;
    EXPECT_GT(run.ProgressDurations.back(), 1900000);
    // Qualities must lie in [-1, 100], which admits the negative value of the last packets.
    for (float q : run.ProgressQualities) {
        EXPECT_GE(q, -1.0f);
        EXPECT_LE(q, 100.0f);
    }
}

TEST_F(ProgressTest, LogLineWithoutCallbackShowsFrameSizeAndTime)
{
    LogCapture log(llVerbose);
    const std::string out = ScratchFile("progress", "line.avi");
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out, {{"vcodec", "mpeg4"}}, false, false);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    // With no callback, the job writes its own progress line to the log instead.
    run.Job->ProgressCallback = nullptr;
    run.Job->Start(false);
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    bool finalLine = false;
    // rfind at position 0 tests for a prefix. The final line must start "frame=   61 fps=",
    // counting the first picture's repeat, and must also contain "L", "size=" and "time=".
    for (const std::string& line : log.Lines())
        if (line.rfind("frame=   " + std::to_string(kMpeg4Mp3AviFrameTimes) + " fps=", 0) == 0 && line.find("L") != std::string::npos &&
            line.find("size=") != std::string::npos && line.find("time=") != std::string::npos)
            finalLine = true;
    EXPECT_TRUE(finalLine);
}

TEST_F(ProgressTest, AudioOnlyReportsNoFrameNumber)
{
    const std::string out = ScratchFile("progress", "sound.mp3");
    // A WAV to MP3 job has no video stream, so the frame figure reported is -1; the time must
    // still pass 2.9 s.
    JobRun run = RunJob({test::MediaPath("audio.wav")}, {}, out, {}, false, false);
    ASSERT_TRUE(run.Opened) << run.OpenError;
    run.Job->ProgressInterval = 0;
    run.Job->Start(false);
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    ASSERT_FALSE(run.ProgressFrames.empty());
    EXPECT_EQ(run.ProgressFrames.back(), -1);
    EXPECT_GT(run.ProgressDurations.back(), 2900000);
}

class TwoPassTest : public ::testing::Test {
protected:
    // Each test runs with a fresh scratch folder as the current directory, so logs with relative
    // names land there. TearDown restores the old directory so later tests are not affected.
    void SetUp() override
    {
        test::BindConverterLibraries();
        folder_ = test::MakeScratchFolder("passes");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override { std::filesystem::current_path(previous_); }
    std::string folder_;
    std::filesystem::path previous_;
};

TEST_F(TwoPassTest, SecondPassLandsNearTheBitRate)
{
    LogCapture log(llVerbose);
    // On this 2 s clip a single MPEG-4 pass at 250 kbit/s writes about twice
    // the rate; the second pass brings it within 30%. libx264 holds the rate
    // closely in either case.
    struct {
        const char* codec;
        const char* rate;
        double tolerance;
    } cases[] = {
        {"mpeg4", "250000", 0.3},
        {"libx264", "400000", 0.1},
    };
    // Pass 1 then pass 2 write the same output name. Audio is dropped with "an", so the file size
    // reflects only video.
    for (auto& c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string out = folder_ + "/" + c.codec + ".mp4";
        for (const char* pass : {"1", "2"}) {
            JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                                {{"vcodec", c.codec}, {"b", c.rate}, {"pass", pass}, {"an", "1"}});
            ASSERT_TRUE(run.Opened) << run.OpenError;
            ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
            if (std::string(pass) == "1") {
                ASSERT_TRUE(std::filesystem::exists(out + "-ffmpeg2pass-0.log"));
                EXPECT_GT(std::filesystem::file_size(out + "-ffmpeg2pass-0.log"), 0u);
            }
        }
        // Only packet times are needed, so decoding is skipped.
        const FileFacts facts = Probe(out, false);
        const StreamFacts* v = facts.First(AVMEDIA_TYPE_VIDEO);
        ASSERT_TRUE(v);
        const double seconds = v->End - v->Start;
        const double bits = std::filesystem::file_size(out) * 8.0;
        const double target = std::stod(c.rate);
        // File bits over the video span give the rate; container overhead is included. At 250000
        // with a 0.3 tolerance over 2 s, the file must be between 43,750 and 81,250 bytes.
        EXPECT_NEAR(bits / seconds, target, target * c.tolerance);
        // Removes the first-pass log once each case is checked.
        std::filesystem::remove(out + "-ffmpeg2pass-0.log");
    }
}

// A second pass far below the rate the pictures need: libavcodec's MPEG-4
// encoder fails to open and then frees its rate control twice. The settings
// are refused with the encoder's own message, and the process lives on (the
// test is also meant for the AddressSanitizer build).
TEST_F(TwoPassTest, SecondPassFarBelowTheNeededRateIsRefused)
{
    const struct {
        const char* rate;
        const char* message;
    } cases[] = {
        {"20000", "requested bitrate is too low"},
        {"150000", "[lavc rc] Error: bitrate too low for this video with these parameters."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string out = folder_ + "/low" + c.rate + ".avi";
        // Pass 1 must succeed at both rates. The job still opens for pass 2 because the encoder is
        // only opened during Start, and that is where the exact message is expected.
        for (const char* pass : {"1", "2"}) {
            JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                                {{"vcodec", "mpeg4"}, {"b", c.rate}, {"pass", pass}, {"an", "1"}});
            ASSERT_TRUE(run.Opened) << run.OpenError;
            if (std::string(pass) == "1") {
                ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
                continue;
            }
            EXPECT_TRUE(run.Job->ExceptionRaised);
            EXPECT_FALSE(run.Job->Finished);
            EXPECT_EQ(run.Job->ExceptionMsg,
                      std::string("Error while opening encoder for output stream #0.0 (Video): ") + c.message);
        }
    }
}

TEST_F(TwoPassTest, MissingFirstPassLogFails)
{
    // The folder is fresh, so no first-pass log exists for this output. The log name is derived
    // from the output path plus "-ffmpeg2pass-0.log".
    const std::string out = folder_ + "/pass2.avi";
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out, {{"vcodec", "mpeg4"}, {"pass", "2"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    EXPECT_TRUE(run.Job->ExceptionRaised);
    EXPECT_EQ(run.Job->ExceptionMsg, "Cannot read log file " + out + "-ffmpeg2pass-0.log for pass-2 encoding");
    // A prefix of the caller's own is taken as it is.
    run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                 {{"vcodec", "mpeg4"}, {"pass", "2"}, {"passlogfile", "ffmpeg2pass"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    EXPECT_EQ(run.Job->ExceptionMsg, "Cannot read log file ffmpeg2pass-0.log for pass-2 encoding");
}

// Lines of a first-pass log (one per frame).
int LogEntries(const std::string& file)
{
    // Counts lines containing ';'. A missing file gives 0, because the first getline fails.
    std::ifstream in(file);
    std::string line;
    int entries = 0;
    while (std::getline(in, line))
        entries += line.find(';') != std::string::npos;
    return entries;
}

// Two first passes at once (50 and 61 pictures), then both second passes.
TEST_F(TwoPassTest, TwoJobsAtOnceKeepTheirOwnLogs)
{
    // Expected log lines per clip: 50 for video_only.mp4, and 61 for mpeg4_mp3.avi because its
    // repeated first picture is encoded as a frame.
    const std::pair<std::string, int> clips[] = {{"video_only.mp4", 50}, {"mpeg4_mp3.avi", kMpeg4Mp3AviFrameTimes}};
    std::string outs[2];
    for (const char* pass : {"1", "2"}) {
        std::string errors[2];
        std::thread threads[2];
        for (int i = 0; i < 2; ++i) {
            outs[i] = folder_ + "/both" + std::to_string(i) + ".avi";
            // i is captured by value; everything else is captured by reference, and each thread
            // writes only its own errors and outs slot.
            threads[i] = std::thread([&, i] {
                JobRun run = RunJob({test::MediaPath(clips[i].first)}, {}, outs[i],
                                    {{"vcodec", "mpeg4"}, {"b", "400000"}, {"pass", pass}, {"an", "1"}});
                // The error is empty on success; otherwise it is the open error or the job's
                // exception message.
                errors[i] = !run.Opened ? run.OpenError : run.Job->ExceptionMsg;
            });
        }
        // Both threads are joined before the next pass begins, so pass 2 reads complete logs.
        for (auto& t : threads)
            t.join();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(std::string(pass) + ": " + outs[i]);
            EXPECT_EQ(errors[i], "");
            EXPECT_EQ(LogEntries(outs[i] + "-ffmpeg2pass-0.log"), clips[i].second);
        }
    }
    // Neither job may fall back to the default log name in the current folder.
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/ffmpeg2pass-0.log"));
}

// A symbolic link at the name of a log or of the statistics file is replaced
// by a file of the job's own; what it pointed to is left as it was.
TEST_F(TwoPassTest, LinksAtTheLogNamesAreNotFollowed)
{
    const std::string victim = folder_ + "/victim.txt";
    std::ofstream(victim) << "keep";
    const std::string out = folder_ + "/linked.avi";
    const std::string passLog = out + "-ffmpeg2pass-0.log";
    const std::string stats = folder_ + "/stats.log";
    // Both the pass log name and the statistics name are links to victim, which holds "keep".
    std::filesystem::create_symlink(victim, passLog);
    std::filesystem::create_symlink(victim, stats);
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                        {{"vcodec", "mpeg4"}, {"pass", "1"}, {"vstats_file", stats}, {"an", "1"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    // Destroying the job closes the statistics file before its size is checked.
    run.Job.reset();  // the statistics file closes with the job
    std::string kept;
    std::getline(std::ifstream(victim), kept);
    EXPECT_EQ(kept, "keep");
    // Each name must now be a regular file of over 100 bytes, not a link.
    for (const std::string& name : {passLog, stats}) {
        EXPECT_FALSE(std::filesystem::is_symlink(name)) << name;
        EXPECT_GT(std::filesystem::file_size(name), 100u) << name;
    }
    // libx264 writes its statistics to a ".temp" file of the log's name.
    const std::string x264Out = folder_ + "/linked.mp4";
    const std::string x264Log = x264Out + "-ffmpeg2pass-0.log";
    std::filesystem::create_symlink(victim, x264Log + ".temp");
    run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, x264Out,
                 {{"vcodec", "libx264"}, {"pass", "1"}, {"an", "1"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    std::getline(std::ifstream(victim), kept);
    EXPECT_EQ(kept, "keep");
    EXPECT_GT(std::filesystem::file_size(x264Log), 100u);
}

TEST_F(TwoPassTest, StatisticsFileHasOneLinePerFrame)
{
    const std::string out = folder_ + "/stats.avi";
    const std::string stats = folder_ + "/stats.log";
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                        {{"vcodec", "mpeg4"}, {"vstats_file", stats}, {"an", "1"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    // Each line must begin "frame= " and contain the f_size and type fields; the file must have 55
    // to 60 lines.
    std::ifstream in(stats);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_EQ(line.rfind("frame= ", 0), 0u) << line;
        EXPECT_NE(line.find(" f_size= "), std::string::npos) << line;
        EXPECT_NE(line.find(" type= "), std::string::npos) << line;
    }
    EXPECT_GE(lines, 55);
    EXPECT_LE(lines, 60);
}

}  // namespace
}  // namespace tessaro::pipeline_test
