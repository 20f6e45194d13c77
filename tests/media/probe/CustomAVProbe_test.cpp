/*
 * Tests TCustomAVProbe against generated clips: loading through LoadFile, the count and
 * first-index queries, the TVideoStreamInfo, TAudioStreamInfo and TFileStreamInfo records, and the
 * CR LF information text from GetFileInfoText. The fixture binds the probe libraries before each
 * test and gives helpers that split the text into lines and find a line by exact match or by
 * prefix. Most tests load a clip, then check counters, record fields or particular lines. Failure
 * paths check LastErrMsg and that every query falls back to -1. The last tests cover a probe
 * attached to a context it does not own, and a library being unloaded.
 */
#include "media/probe/CustomAVProbe.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "LoopbackListener.h"
#include "ProbeTestSupport.h"
#include "TestMedia.h"
#include "engine/core/TextUtils.h"
#include "engine/loader/FFmpegLoader.h"
#include "platform/core/Exceptions.h"

namespace tessaro {
namespace {

using test::MediaPath;

class CustomAVProbeTest : public ::testing::Test {
protected:
    // The probe works through the bound libraries; MissingLibraryRaises shows that LoadFile throws
    // once one of them is gone.
    void SetUp() override { test::BindProbeLibraries(); }

    // Returns the whole information text split at its CR LF ends, so tests can index lines by
    // position; SplitInfoLines also fails the test if the text does not end in CR LF.
    std::vector<std::string> InfoLines()
    {
        std::string text;
        probe.GetFileInfoText(text);
        return test::SplitInfoLines(text);
    }
    // True only for a whole-line match, so a line that merely contains the text does not count.
    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // rfind(prefix, 0) can only match at position 0, so this is a starts-with test that returns
    // the first matching line. It returns an empty string when none matches, so callers can
    // compare with "" or call find on the result without a separate check.
    static std::string Starting(const std::vector<std::string>& lines, const std::string& prefix)
    {
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0)
                return l;
        return "";
    }

    // gtest builds a new fixture for each test, so every test starts with an unloaded probe.
    TCustomAVProbe probe;
};

// Checks the no-file state: a null context and -1 from every count, size and first-index query.
// The int counts are widened to int64_t so that one loop compares them together with FileSize.
void ExpectNoFileCounts(const TCustomAVProbe& p)
{
    EXPECT_EQ(p.FormatContext(), nullptr);
    for (int64_t v : {p.FileSize(), int64_t{p.StreamCount()}, int64_t{p.ProgramCount()},
                      int64_t{p.AudioStreamCount()}, int64_t{p.VideoStreamCount()}, int64_t{p.SubtitleStreamCount()},
                      int64_t{p.FirstAudioStream()}, int64_t{p.FirstVideoStream()}, int64_t{p.FirstSubtitleStream()}})
        EXPECT_EQ(v, -1);
}

// Title and BitRate are preset so the test proves that GetFileStreamInfo overwrites stale fields
// with -1 and an empty title, rather than leaving them. GetFileInfoText must also clear the string
// it is given, not append to it.
TEST_F(CustomAVProbeTest, NoFileReportsMinusOneAndNotLoaded)
{
    ExpectNoFileCounts(probe);
    TFileStreamInfo info;
    info.Title = "left over";
    info.BitRate = 5;
    probe.GetFileStreamInfo(info);
    EXPECT_EQ(info.StartTime, -1);
    EXPECT_EQ(info.Duration, -1);
    EXPECT_EQ(info.BitRate, -1);
    EXPECT_EQ(info.Timestamp, -1);
    EXPECT_EQ(info.Title, "");
    EXPECT_EQ(probe.LastErrMsg(), "file not loaded.");

    std::string text = "old";
    probe.GetFileInfoText(text);
    EXPECT_EQ(text, "");
}

// Loading by file name must stay on the local disk. A playlist named .mp4 that points at a
// loopback HTTP address must open no connection, and concat: and subfile names must be refused
// with the name followed by ": Protocol not allowed".
TEST_F(CustomAVProbeTest, InputsNamedByFileNamesStayLocal)
{
    test::TLoopbackListener listener;
    ASSERT_TRUE(listener.Ready());
    const std::string playlist = test::MakeScratchFolder("probe-playlist") + "/holiday.mp4";
    test::WritePlaylist(playlist, "http://" + listener.Address() + "/segment.ts");
    probe.LoadFile(playlist);
    EXPECT_EQ(listener.Connections(), 0);

    const std::string clip = MediaPath("mpeg4_mp3.avi");
    for (const std::string& name : {"concat:" + clip + "|" + clip, "subfile,,start,0,end,1000,,:" + clip}) {
        EXPECT_FALSE(probe.LoadFile(name)) << name;
        EXPECT_EQ(probe.LastErrMsg(), name + ": Protocol not allowed");
    }
}

// Video is stream 0 and audio is stream 1, with no programs and no subtitles. FileSize must equal
// the size on disk. FormatName stays empty when LoadFile is given no format name, unlike
// GivenFormatNameIsKept. CloseFile returns every query to the no-file state.
TEST_F(CustomAVProbeTest, H264Mp4CountsAndSize)
{
    const std::string path = MediaPath("h264_aac.mp4");
    ASSERT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
    EXPECT_TRUE(probe.OwnsContext());
    EXPECT_EQ(probe.StreamCount(), 2);
    EXPECT_EQ(probe.ProgramCount(), 0);
    EXPECT_EQ(probe.VideoStreamCount(), 1);
    EXPECT_EQ(probe.AudioStreamCount(), 1);
    EXPECT_EQ(probe.SubtitleStreamCount(), 0);
    EXPECT_EQ(probe.FirstVideoStream(), 0);
    EXPECT_EQ(probe.FirstAudioStream(), 1);
    EXPECT_EQ(probe.FirstSubtitleStream(), -1);
    EXPECT_EQ(probe.FileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
    EXPECT_EQ(probe.FormatName(), "");

    probe.CloseFile();
    ExpectNoFileCounts(probe);
}

// Checks the file header of the text in order: name, short and long format names, size formatted
// by FileSizeToStr, duration, start, bit rate, and then the metadata block.
TEST_F(CustomAVProbeTest, H264Mp4InfoText)
{
    const std::string path = MediaPath("h264_aac.mp4");
    ASSERT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
    auto lines = InfoLines();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "File Name: " + path);
    EXPECT_EQ(lines[1], "Format Name: mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(lines[2], "Format Long Name: QuickTime / MOV");
    EXPECT_EQ(lines[3], "File Size: " + FileSizeToStr(static_cast<int64_t>(std::filesystem::file_size(path))));
    // The size text must end in the KB unit.
    EXPECT_EQ(lines[3].substr(lines[3].size() - 3), " KB") << lines[3];  // a few hundred KB
    // The sound runs a few milliseconds past the 2 s of pictures.
    EXPECT_EQ(lines[4].rfind("Duration: 00:00:02.0", 0), 0u) << lines[4];
    // The exact length forces the Duration: HH:MM:SS.mmm form, with three decimals.
    EXPECT_EQ(lines[4].size(), std::string("Duration: 00:00:02.000").size()) << lines[4];
    EXPECT_EQ(lines[5], "StartTime: 0.000000");
    TFileStreamInfo info;
    probe.GetFileStreamInfo(info);
    ASSERT_GT(info.BitRate, 1000);
    // The bit rate line is BitRate divided by 1000 in integer arithmetic; for example, 1411200
    // gives "1411 kb/s".
    EXPECT_EQ(lines[6], "Bit Rate: " + std::to_string(info.BitRate / 1000) + " kb/s");
    EXPECT_EQ(lines[7], "Metadata:");
    EXPECT_EQ(lines[8], "  major_brand     : isom");
    EXPECT_EQ(lines[9], "  minor_version   : 512");
    EXPECT_EQ(lines[10].rfind("  compatible_brands: isom", 0), 0u) << lines[10];
    EXPECT_EQ(Starting(lines, "  encoder         : ").rfind("  encoder         : Lavf", 0), 0u);

    std::string video = Starting(lines, "Stream #0");
    // A stream line begins with its index, its hex id in brackets, its language in parentheses and
    // its time base, followed by the media type and codec.
    EXPECT_EQ(video.rfind("Stream #0[0x1](und), 1/12800: Video: h264", 0), 0u) << video;
    EXPECT_NE(video.find(", 1280x720"), std::string::npos) << video;
    // After the size come the rates, then the stream's own start and duration: 25600 ticks of
    // 1/12800 s is 2.000 s.
    const std::string tail = ", 25 fps, 25 tbr, 12800 tbn, StartTime: 0.000000, Duration: 00:00:02.000";
    ASSERT_GE(video.size(), tail.size());
    EXPECT_EQ(video.substr(video.size() - tail.size()), tail) << video;
    std::string audio = Starting(lines, "Stream #1");
    EXPECT_EQ(audio.rfind("Stream #1[0x2](und), 1/48000: Audio: aac", 0), 0u) << audio;
    // Stream metadata comes right under its stream line.
    auto at = std::find(lines.begin(), lines.end(), video);
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), "  Metadata:");
    // The language is shown in the stream line, not again in its metadata.
    for (const auto& l : lines)
        EXPECT_EQ(l.find("language"), std::string::npos) << l;
}

// Stream Duration is in time-base ticks, while DurationUS is in microseconds: 25600 × 1/12800 s =
// 2 s = 2000000 µs. The file Duration, also in microseconds, is larger because the sound runs a
// little past 2 s.
TEST_F(CustomAVProbeTest, H264Mp4StreamRecords)
{
    ASSERT_TRUE(probe.LoadFile(MediaPath("h264_aac.mp4"))) << probe.LastErrMsg();
    TVideoStreamInfo video;
    probe.GetVideoStreamInfo(video);
    EXPECT_EQ(video.Language, "und");
    EXPECT_EQ(video.CodecName.rfind("h264", 0), 0u) << video.CodecName;
    EXPECT_EQ(video.Width, 1280);
    EXPECT_EQ(video.Height, 720);
    EXPECT_EQ(video.FrameRateNum, 25);
    EXPECT_EQ(video.FrameRateDen, 1);
    EXPECT_EQ(video.StartTime, 0);
    EXPECT_EQ(video.StartTimeUS, 0);
    EXPECT_EQ(video.Duration, 25600);  // 2 s in 1/12800
    EXPECT_EQ(video.DurationUS, 2000000);
    EXPECT_EQ(video.PixelFormat, AV_PIX_FMT_YUV420P);
    EXPECT_GT(video.BitRate, 0);

    TAudioStreamInfo audio;
    probe.GetAudioStreamInfo(audio);
    EXPECT_EQ(audio.CodecName.rfind("aac", 0), 0u) << audio.CodecName;
    EXPECT_EQ(audio.Channels, 2);
    EXPECT_EQ(audio.SampleRate, 48000);
    EXPECT_EQ(audio.SampleFormat, AV_SAMPLE_FMT_FLTP);

    TFileStreamInfo file;
    probe.GetFileStreamInfo(file);
    EXPECT_EQ(file.StartTime, 0);
    EXPECT_GT(file.Duration, 2000000);
    EXPECT_EQ(file.Timestamp, 0);  // the clip carries no creation_time
    EXPECT_EQ(file.Year, 0);
    EXPECT_EQ(file.Track, 0);
}

// In a transport stream, the program header reads Program <id> <provider>@<name>. Its metadata
// comes under a two-space "  Metadata:" heading, with entries indented four spaces, and both
// stream lines come after it.
TEST_F(CustomAVProbeTest, TransportStreamListsStreamsUnderTheirProgram)
{
    ASSERT_TRUE(probe.LoadFile(MediaPath("mpeg2_mp2.ts"))) << probe.LastErrMsg();
    EXPECT_EQ(probe.ProgramCount(), 1);
    auto lines = InfoLines();
    auto program = std::find(lines.begin(), lines.end(), "Program 1 FFmpeg@Service01");
    ASSERT_NE(program, lines.end());
    EXPECT_EQ(*(program + 1), "  Metadata:");
    EXPECT_TRUE(Has(lines, "    service_name    : Service01"));
    EXPECT_TRUE(Has(lines, "    service_provider: FFmpeg"));
    int streamLines = 0;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (it->rfind("Stream #", 0) == 0) {
            ++streamLines;
            // Comparing iterators places each stream line after the program line in the text.
            EXPECT_GT(it, program) << *it;
        }
    }
    EXPECT_EQ(streamLines, 2);
    std::string video = Starting(lines, "Stream #0");
    // No language tag, so no parentheses follow the [0x100] id.
    EXPECT_EQ(video.rfind("Stream #0[0x100], 1/90000: Video: mpeg2video", 0), 0u) << video;
    EXPECT_NE(video.find(", 25 fps, 25 tbr, 90k tbn, StartTime: "), std::string::npos) << video;
}

// For a 30000/1001 clip, the text shows the time base as 1001/30000 and the rates rounded to
// 29.97, while the record keeps the exact fraction. The aspect ratio works out as 320/240 × 1/1 =
// 4/3.
TEST_F(CustomAVProbeTest, AviAtNtscRateTexts)
{
    ASSERT_TRUE(probe.LoadFile(MediaPath("mpeg4_mp3.avi"))) << probe.LastErrMsg();
    auto lines = InfoLines();
    std::string video = Starting(lines, "Stream #0");
    EXPECT_EQ(video.rfind("Stream #0, 1001/30000: Video: mpeg4", 0), 0u) << video;
    EXPECT_NE(video.find(", 29.97 fps, 29.97 tbr, 29.97 tbn, StartTime: 0.000000, Duration: "), std::string::npos)
        << video;
    TVideoStreamInfo info;
    probe.GetVideoStreamInfo(info);
    EXPECT_EQ(info.FrameRateNum, 30000);
    EXPECT_EQ(info.FrameRateDen, 1001);
    EXPECT_NEAR(info.DisplayAspectRatio, 4.0 / 3.0, 1e-5);  // 320x240 at SAR 1:1
}

// Rotation is read from the display matrix. Width and Height stay those of the stored picture, so
// the 90° clip still reports 320x180.
TEST_F(CustomAVProbeTest, RotationComesFromTheDisplayMatrix)
{
    struct {
        const char* file;
        int rotation;
    } const cases[] = {{"rotated_90.mp4", 90}, {"h264_aac.mp4", 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(probe.LoadFile(MediaPath(c.file))) << probe.LastErrMsg();
        TVideoStreamInfo info;
        probe.GetVideoStreamInfo(info);
        EXPECT_EQ(info.Rotation, c.rotation) << c.file;
        // The stored picture, not the turned one.
        if (c.rotation == 90) {
            EXPECT_EQ(info.Width, 320);
            EXPECT_EQ(info.Height, 180);
        }
    }
}

// A cover picture (the attached-picture disposition) is listed with the file's
// streams but is not its video: such a file is a sound file.
TEST_F(CustomAVProbeTest, ACoverPictureIsNoVideoStream)
{
    const struct {
        const char* file;
        const char* codec;
    } cases[] = {{"cover_art.m4a", "png"}, {"cover_art.mp3", "mjpeg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // LoadFile is called again on the same probe for each case, replacing the previous clip.
        ASSERT_TRUE(probe.LoadFile(MediaPath(c.file))) << probe.LastErrMsg();
        EXPECT_EQ(probe.StreamCount(), 2);
        EXPECT_EQ(probe.AudioStreamCount(), 1);
        EXPECT_EQ(probe.FirstAudioStream(), 0);
        EXPECT_EQ(probe.VideoStreamCount(), 0);
        EXPECT_EQ(probe.FirstVideoStream(), -1);

        TVideoStreamInfo video;
        probe.GetVideoStreamInfo(video);
        EXPECT_EQ(probe.LastErrMsg(), "no video stream.");
        EXPECT_EQ(video.Width, -1);
        // Even when the picture's own index is given, it is refused as video.
        probe.GetVideoStreamInfoAt(1, video);
        EXPECT_EQ(probe.LastErrMsg(), "stream #1 is not video stream.");
        EXPECT_EQ(video.Width, -1);

        // The picture's line names what it is; no line reads as a video stream.
        const auto lines = InfoLines();
        const std::string picture = Starting(lines, "Stream #1");
        EXPECT_NE(picture.find(std::string(", 1/90000: Attached pic: ") + c.codec), std::string::npos)
            << picture;
        // The picture line carries no frame-rate fields.
        EXPECT_EQ(picture.find(" tbr"), std::string::npos) << picture;
        for (const auto& line : lines)
            EXPECT_EQ(line.find("Video: "), std::string::npos) << line;
        EXPECT_NE(Starting(lines, "Stream #0").find("Audio: "), std::string::npos);
    }
}

// WAV gives no start time, so the StartTime line is left out entirely rather than shown as N/A.
TEST_F(CustomAVProbeTest, WavHasNoStartTimeAndNoVideo)
{
    ASSERT_TRUE(probe.LoadFile(MediaPath("audio.wav"))) << probe.LastErrMsg();
    auto lines = InfoLines();
    EXPECT_EQ(Starting(lines, "StartTime"), "");
    EXPECT_TRUE(Has(lines, "Bit Rate: 1411 kb/s"));

    TVideoStreamInfo video;
    probe.GetVideoStreamInfo(video);
    EXPECT_EQ(probe.LastErrMsg(), "no video stream.");
    EXPECT_EQ(video.Width, -1);
    // Index 5 is past the last stream, so the message says the index is invalid, and the record
    // keeps its -1 values, including a DisplayAspectRatio of -1.
    probe.GetVideoStreamInfoAt(5, video);
    EXPECT_EQ(probe.LastErrMsg(), "stream index #5 is invalid.");
    EXPECT_EQ(video.Width, -1);
    EXPECT_EQ(video.DisplayAspectRatio, -1.0f);
    probe.GetVideoStreamInfoAt(0, video);
    EXPECT_EQ(probe.LastErrMsg(), "stream #0 is not video stream.");

    TAudioStreamInfo audio;
    probe.GetAudioStreamInfoAt(0, audio);
    EXPECT_EQ(audio.SampleRate, 44100);
    EXPECT_EQ(audio.StartTime, AV_NOPTS_VALUE);  // unknown start kept as the library gives it
    // The microsecond form of an unknown start is -1, not a converted AV_NOPTS_VALUE.
    EXPECT_EQ(audio.StartTimeUS, -1);
}

// A clip with video only: the first-audio getter and the by-index getter each give their own
// message, and Channels stays -1.
TEST_F(CustomAVProbeTest, AudioStreamErrors)
{
    ASSERT_TRUE(probe.LoadFile(MediaPath("video_only.mp4"))) << probe.LastErrMsg();
    TAudioStreamInfo audio;
    probe.GetAudioStreamInfo(audio);
    EXPECT_EQ(probe.LastErrMsg(), "no audio stream.");
    probe.GetAudioStreamInfoAt(0, audio);
    EXPECT_EQ(probe.LastErrMsg(), "stream #0 is not audio stream.");
    EXPECT_EQ(audio.Channels, -1);
}

// The same probe is reused for every case. Each failure must set the message to the path followed
// by the reason, and must leave the no-file state.
TEST_F(CustomAVProbeTest, OpenFailuresLeaveNoFile)
{
    struct Case {
        std::string name;
        std::string error;
    } cases[] = {
        {"no-such-clip.mp4", ": no such file or directory"},
        {"empty.mp4", ": Unknown format"},
        {"garbage.avi", ": Unknown format"},
        {"truncated.mp4", ": Error while parsing header"},  // an MP4 without its index
    };
    for (const auto& c : cases) {
        const std::string path = MediaPath(c.name);
        EXPECT_FALSE(probe.LoadFile(path)) << c.name;
        EXPECT_EQ(probe.LastErrMsg(), path + c.error);
        ExpectNoFileCounts(probe);
    }
}

// A clip loaded earlier is dropped when the next LoadFile fails, and this message names the format
// without the path.
TEST_F(CustomAVProbeTest, UnknownFormatNameOpensNothing)
{
    ASSERT_TRUE(probe.LoadFile(MediaPath("audio.wav")));
    EXPECT_FALSE(probe.LoadFile(MediaPath("h264_aac.mp4"), "no_such_format"));
    EXPECT_EQ(probe.LastErrMsg(), "Unknown input format: no_such_format");
    ExpectNoFileCounts(probe);
}

// A format name passed to LoadFile is reported by FormatName until CloseFile clears it.
TEST_F(CustomAVProbeTest, GivenFormatNameIsKept)
{
    ASSERT_TRUE(probe.LoadFile(MediaPath("audio.wav"), "wav")) << probe.LastErrMsg();
    EXPECT_EQ(probe.FormatName(), "wav");
    probe.CloseFile();
    EXPECT_EQ(probe.FormatName(), "");
}

// A UTF-8 path must appear unchanged in the text and still give the size on disk.
TEST_F(CustomAVProbeTest, UnicodeNamedClipShowsItsExactName)
{
    const std::string path = MediaPath("clip-äöü-日本.mp4");
    ASSERT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
    auto lines = InfoLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "File Name: " + path);
    EXPECT_EQ(probe.FileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
}

// An attached probe reads the owner's context but does not own it. Its CloseFile only clears its
// own pointer, and neither that nor its destruction may free the context, so the owning probe can
// still produce its text afterwards.
TEST_F(CustomAVProbeTest, AttachedContextStaysOpenAfterClose)
{
    ASSERT_TRUE(probe.LoadFile(MediaPath("mpeg4_mp3.avi"))) << probe.LastErrMsg();
    {
        TCustomAVProbe attached;
        attached.Attach(probe.FormatContext());
        EXPECT_FALSE(attached.OwnsContext());
        EXPECT_EQ(attached.StreamCount(), 2);
        EXPECT_EQ(attached.FileSize(), probe.FileSize());
        attached.CloseFile();
        EXPECT_EQ(attached.FormatContext(), nullptr);
    }  // destroying it must not close the context either
    ASSERT_NE(probe.FormatContext(), nullptr);
    std::string text;
    probe.GetFileInfoText(text);
    EXPECT_NE(text.find("Format Name: avi\r\n"), std::string::npos);
}

// With the swscale library unloaded, both LoadFile and Attach throw Exception, and AVLibLoaded
// reports false. LoadAVLib then reloads from the test path and must succeed.
TEST_F(CustomAVProbeTest, MissingLibraryRaises)
{
    FFmpegLoader().Unload(ff::libSwscale);
    try {
        probe.LoadFile(MediaPath("audio.wav"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "LibSwScale not loaded.");
    }
    EXPECT_THROW(probe.Attach(nullptr), Exception);
    EXPECT_FALSE(probe.AVLibLoaded());
    EXPECT_TRUE(probe.LoadAVLib(test::LibAVPath())) << probe.LastErrMsg();
    EXPECT_TRUE(probe.AVLibLoaded());
}

}  // namespace
}  // namespace tessaro
