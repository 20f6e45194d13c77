/*
 * Tests of how TCustomFFmpeg opens input and output files. OpenInputFile records stream facts and
 * decoders, or fails with LastErrMsg starting with the path. OpenOutputFile picks a format and
 * builds streams from pending options and opened inputs, then returns the number of output
 * entries, or -1. Options are set with ParseOption before the open they affect. Many are consumed
 * by that open, whether it succeeds or fails, so the tests set them again each time. File system
 * checks count opens through inotify and use copies and symlinks to show that outputs never
 * truncate an input or follow a link.
 */
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "LoopbackListener.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using test::JobTest;
using test::MediaPath;
using test::MessageOf;

// Expected facts for one clip after opening: picture size, frame rate as numerator and
// denominator, display aspect, audio rate and channels, and the number of decoder slots the job
// holds.
struct InputFacts {
    const char* clip;
    int width, height;
    int rateNum, rateDen;
    float aspect;
    int sampleRate, channels;
    int decoderSlots;
};

// Names the parameter by its clip in gtest messages.
void PrintTo(const InputFacts& f, std::ostream* os) { *os << f.clip; }

class OpenClip : public JobTest, public ::testing::WithParamInterface<InputFacts> {};

TEST_P(OpenClip, RecordsItsStreamFacts)
{
    const InputFacts& f = GetParam();
    ASSERT_TRUE(job->OpenInputFile(MediaPath(f.clip))) << job->LastErrMsg;
    EXPECT_EQ(job->InputFileCount(), 1);
    EXPECT_EQ(job->FrameWidth, f.width);
    EXPECT_EQ(job->FrameHeight, f.height);
    EXPECT_EQ(job->FrameRate.Num, f.rateNum);
    EXPECT_EQ(job->FrameRate.Den, f.rateDen);
    EXPECT_NEAR(job->FrameAspectRatio, f.aspect, 1e-3);
    EXPECT_EQ(job->AudioSampleRate, f.sampleRate);
    EXPECT_EQ(job->AudioChannels, f.channels);
    EXPECT_EQ(job->InputCodecCount(), f.decoderSlots);
    const TInputFile& input = *job->InputFiles[0];
    // There is one decoder context per stream of the opened file. Each has the stream's codec id
    // and a thread count of 0.
    ASSERT_EQ(input.Decoders.size(), input.Context->nb_streams);
    for (unsigned i = 0; i < input.Context->nb_streams; ++i) {
        ASSERT_TRUE(input.Decoders[i]);
        EXPECT_EQ(input.Decoders[i]->codec_id, input.Context->streams[i]->codecpar->codec_id);
        EXPECT_EQ(input.Decoders[i]->thread_count, 0);  // the library chooses
    }
    // The duration is in the library's microseconds, so this requires more than one second.
    EXPECT_GT(job->TotalDuration, 1000000);
    // The offset moves the file's start to zero: a start_time of 1 000 000 gives -1 000 000, and
    // an unknown start gives 0.
    EXPECT_EQ(job->InputTsOffsets[0], -(input.Context->start_time == AV_NOPTS_VALUE ? 0 : input.Context->start_time));
}

// Instances are named by index, because the clip names hold dots, hyphens and non-ASCII letters
// that gtest names cannot take.
INSTANTIATE_TEST_SUITE_P(
    Clips, OpenClip,
    ::testing::Values(InputFacts{"h264_aac.mp4", 1280, 720, 25, 1, 16.0f / 9, 48000, 2, 2},
                      InputFacts{"mpeg4_mp3.avi", 320, 240, 30000, 1001, 4.0f / 3, 44100, 2, 2},
                      InputFacts{"mpeg2_mp2.mpg", 352, 288, 25, 1, 352.0f / 288, 48000, 2, 2},
                      InputFacts{"odd_321x241.mp4", 321, 241, 25, 1, 321.0f / 241, 44100, 2, 2},
                      InputFacts{"clip-äöü-日本.mp4", 320, 240, 25, 1, 4.0f / 3, 44100, 2, 2}),
    [](const ::testing::TestParamInfo<InputFacts>& info) { return "Clip" + std::to_string(info.index); });

TEST_F(JobTest, BrokenInputsFailWithTheirNames)
{
    struct {
        const char* clip;
        const char* text;
    } cases[] = {{"empty.mp4", ": Unknown format"},
                 {"garbage.avi", ": Unknown format"},
                 {"truncated.mp4", ": "},
                 {"no-such-clip.mp4", ": no such file or directory"}};
    for (auto& c : cases) {
        std::string path = MediaPath(c.clip);
        // vcodec is set before every attempt. The empty VideoCodecName afterwards shows that even
        // a failed open consumes it.
        job->ParseOption("vcodec", "h264");
        EXPECT_FALSE(job->OpenInputFile(path)) << c.clip;
        EXPECT_EQ(job->LastErrMsg.rfind(path + c.text, 0), 0u) << job->LastErrMsg;
        EXPECT_EQ(job->InputFileCount(), 0);
        EXPECT_EQ(job->InputCodecCount(), 0);
        EXPECT_TRUE(job->VideoCodecName.empty());  // consumed also by a failure
    }
}

// How often Path was opened while Action ran (inotify queues each open as it
// happens, so the events are all there when Action returns). Closes are
// watched too: inotify merges a repeated event that directly follows itself.
int OpensDuring(const std::string& path, const std::function<void()>& action)
{
    // Nonblocking, so the read loop ends with -1 once the queued events are drained instead of
    // waiting for more.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ADD_FAILURE() << "no inotify watch on " << path;
        if (watch >= 0)
            close(watch);
        return -1;
    }
    action();
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    // One read can return several events. Each event is a header followed by len bytes of name, so
    // the cursor steps over both.
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            // Only opens are counted; close events are watched just to keep repeated opens from
            // being merged.
            opens += (event->mask & IN_OPEN) != 0;
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    return opens;
}

// The error text of a failed open words itself by what the open itself read.
TEST_F(JobTest, FailedOpenReadsTheFileOnce)
{
    // The copies under Unicode names extend the single-read rule to non-ASCII paths. Here the
    // whole message is compared, not a prefix.
    const std::string folder = test::MakeScratchFolder("open-once");
    struct {
        std::string path;
        const char* suffix;
    } cases[] = {{MediaPath("garbage.avi"), ": Unknown format"},
                 {MediaPath("truncated.mp4"), ": Error while parsing header"},
                 {folder + "/müll-日本.avi", ": Unknown format"},
                 {folder + "/gekürzt-日本.mp4", ": Error while parsing header"}};
    // u8path reads the UTF-8 string as a path on every platform.
    fs::copy_file(MediaPath("garbage.avi"), fs::u8path(cases[2].path));
    fs::copy_file(MediaPath("truncated.mp4"), fs::u8path(cases[3].path));
    for (auto& c : cases) {
        bool opened = true;
        // Exactly one open means the error text came from the same read as the failed open, not
        // from opening the file again.
        EXPECT_EQ(OpensDuring(c.path, [&] { opened = job->OpenInputFile(c.path); }), 1) << c.path;
        EXPECT_FALSE(opened);
        EXPECT_EQ(job->LastErrMsg, c.path + c.suffix);
    }
}

TEST_F(JobTest, InputsNamedByFileNamesStayLocal)
{
    // A playlist named like an mp4 points at a local listener. No connection may reach it, whether
    // or not the open succeeds.
    test::TLoopbackListener listener;
    ASSERT_TRUE(listener.Ready());
    const std::string playlist = test::MakeScratchFolder("job-playlist") + "/holiday.mp4";
    test::WritePlaylist(playlist, "http://" + listener.Address() + "/segment.ts");
    job->OpenInputFile(playlist);
    EXPECT_EQ(listener.Connections(), 0);

    const std::string clip = MediaPath("mpeg4_mp3.avi");
    // Names using the concat and subfile protocols are refused with "Protocol not allowed", so an
    // input name can only reach the file it names.
    for (const std::string& name : {"concat:" + clip + "|" + clip, "subfile,,start,0,end,1000,,:" + clip}) {
        EXPECT_FALSE(job->OpenInputFile(name)) << name;
        EXPECT_EQ(job->LastErrMsg, name + ": Protocol not allowed");
    }
}

TEST_F(JobTest, ForcedInputFormat)
{
    // The unknown format is reported as the message MessageOf takes from the call, not through
    // LastErrMsg, and FileFormatName keeps it. The successful forced open then consumes it.
    job->ParseOption("f", "nosuch");
    EXPECT_EQ(MessageOf([&] { job->OpenInputFile(MediaPath("audio.wav")); }), "Unknown input format: \"nosuch\"");
    EXPECT_EQ(job->FileFormatName, "nosuch");
    job->ParseOption("f", "wav");
    ASSERT_TRUE(job->OpenInputFile(MediaPath("audio.wav"))) << job->LastErrMsg;
    EXPECT_TRUE(job->FileFormatName.empty());
}

TEST_F(JobTest, ProgramSelection)
{
    // No program has id 99, so the open fails and ProgramID keeps 99. After the open with id 1
    // succeeds, ProgramID is back to 0 and no stream of the file is discarded.
    job->ParseOption("programid", "99");
    EXPECT_FALSE(job->OpenInputFile(MediaPath("mpeg2_mp2.ts")));
    EXPECT_EQ(job->LastErrMsg, "Specified program id not found");
    EXPECT_EQ(job->ProgramID, 99);

    // The generated stream's one program has the muxer's default id, 1.
    job->ParseOption("programid", "1");
    ASSERT_TRUE(job->OpenInputFile(MediaPath("mpeg2_mp2.ts"))) << job->LastErrMsg;
    EXPECT_EQ(job->ProgramID, 0);
    AVFormatContext* ic = job->InputFiles[0]->Context.get();
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        EXPECT_NE(ic->streams[i]->discard, AVDISCARD_ALL);
}

TEST_F(JobTest, ForcedDecoders)
{
    // An audio decoder forced as vcodec fails on its type, and an unknown acodec fails on lookup.
    // With h264 forced, slot 0 holds it and slot 1 stays null. The input file keeps the same
    // decoder, and VideoCodecName is consumed.
    job->ParseOption("vcodec", "mp3");
    EXPECT_FALSE(job->OpenInputFile(MediaPath("h264_aac.mp4")));
    EXPECT_EQ(job->LastErrMsg, "Invalid decoder type 'mp3'");
    job->ParseOption("acodec", "nosuch");
    EXPECT_FALSE(job->OpenInputFile(MediaPath("h264_aac.mp4")));
    EXPECT_EQ(job->LastErrMsg, "Unknown decoder 'nosuch'");
    job->ParseOption("vcodec", "h264");
    ASSERT_TRUE(job->OpenInputFile(MediaPath("h264_aac.mp4"))) << job->LastErrMsg;
    ASSERT_EQ(job->InputCodecCount(), 2);
    ASSERT_NE(job->InputCodecs[0], nullptr);
    EXPECT_STREQ(job->InputCodecs[0]->name, "h264");
    EXPECT_EQ(job->InputCodecs[1], nullptr);
    EXPECT_EQ(job->InputFiles[0]->ForcedDecoders[0], job->InputCodecs[0]);
    EXPECT_TRUE(job->VideoCodecName.empty());
}

TEST_F(JobTest, StartSeekAndOffsets)
{
    // ss becomes part of the input's offset and StartTime goes back to 0: the offset is -(1 000
    // 000 + start_time), so a file starting at 0 gets -1 000 000. vn marks the video stream
    // discarded.
    job->ParseOption("ss", "1");
    job->ParseOption("vn", "1");
    ASSERT_TRUE(job->OpenInputFile(MediaPath("h264_aac.mp4"))) << job->LastErrMsg;
    EXPECT_EQ(job->StartTime, 0);
    AVFormatContext* ic = job->InputFiles[0]->Context.get();
    int64_t start = ic->start_time == AV_NOPTS_VALUE ? 0 : ic->start_time;
    EXPECT_EQ(job->InputTsOffsets[0], -(1000000 + start));
    EXPECT_EQ(ic->streams[0]->discard, AVDISCARD_ALL);

    // With copyts the start is not subtracted, so the second input's offset is just itsoffset's 2
    // s, 2 000 000.
    job->ParseOption("ss", "1");
    job->ParseOption("copyts", "1");
    job->ParseOption("itsoffset", "2");
    ASSERT_TRUE(job->OpenInputFile(MediaPath("h264_aac.mp4")));
    EXPECT_EQ(job->InputTsOffsets[1], 2000000);
}

// Each fixture makes its own scratch folder; Out joins a file name to it.
class OutputTest : public JobTest {
protected:
    std::string Out(const std::string& name) { return folder + "/" + name; }
    std::string folder = test::MakeScratchFolder("outputs");
};

// Each refusal returns -1 with its own message. In the last case a video stream is made before the
// audio failure. It is removed together with the file, leaving no codecs, no output entry and
// nothing on disk.
TEST_F(OutputTest, FormatAndStreamRefusals)
{
    job->ParseOption("f", "nosuch");
    EXPECT_EQ(job->OpenOutputFile(Out("a.mp4"), false), -1);
    EXPECT_EQ(job->LastErrMsg, "Requested output format 'nosuch' is not a suitable output format");
    // Cleared by hand, because the failed output open left the forced format set.
    job->FileFormatName.clear();
    EXPECT_EQ(job->OpenOutputFile(Out("a.nosuchext"), false), -1);
    EXPECT_EQ(job->LastErrMsg, "Unable to find a suitable output format for '" + Out("a.nosuchext") + "'");
    job->ParseOption("vcodec", "nosuch");
    EXPECT_EQ(job->OpenOutputFile(Out("a.mp4"), false), -1);
    EXPECT_EQ(job->LastErrMsg, "new_video_stream fail: Unknown encoder 'nosuch'");
    job->ParseOption("vcodec", "mp2");
    EXPECT_EQ(job->OpenOutputFile(Out("a.mp4"), false), -1);
    EXPECT_EQ(job->LastErrMsg, "new_video_stream fail: Invalid encoder type 'mp2'");
    // The video stream made before the audio failure is taken back with the file.
    job->ParseOption("vcodec", "mpeg4");
    job->ParseOption("acodec", "nosuch");
    EXPECT_EQ(job->OpenOutputFile(Out("a.mp4"), false), -1);
    EXPECT_EQ(job->LastErrMsg, "new_audio_stream fail: Unknown encoder 'nosuch'");
    EXPECT_EQ(job->OutputCodecCount, 0);
    EXPECT_TRUE(job->OutputCodecs.empty());
    EXPECT_EQ(job->OutputFileCount(), 0);
    EXPECT_FALSE(fs::exists(Out("a.mp4")));
}

// With no stream options, the output streams follow the inputs: video, then audio, with the
// encoder taking the input's 1280 width. An audio-only input gives a single audio stream in mp4.
TEST_F(OutputTest, StreamsFollowFormatAndInputs)
{
    ASSERT_TRUE(job->OpenInputFile(MediaPath("h264_aac.mp4")));
    ASSERT_EQ(job->OpenOutputFile(Out("both.mp4"), false), 1) << job->LastErrMsg;
    AVFormatContext* oc = job->OutputFiles[0]->Context.get();
    ASSERT_EQ(oc->nb_streams, 2u);
    EXPECT_EQ(oc->streams[0]->codecpar->codec_type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(oc->streams[1]->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(job->OutputFiles[0]->Streams[0].Encoder->width, 1280);
    EXPECT_EQ(job->OutputCodecCount, 2);

    auto audioOnly = std::make_unique<TCustomFFmpeg>(2);
    audioOnly->Reset();
    ASSERT_TRUE(audioOnly->OpenInputFile(MediaPath("audio.mp3")));
    ASSERT_EQ(audioOnly->OpenOutputFile(Out("audio.mp4"), false), 1) << audioOnly->LastErrMsg;
    ASSERT_EQ(audioOnly->OutputFiles[0]->Context->nb_streams, 1u);
    EXPECT_EQ(audioOnly->OutputFiles[0]->Context->streams[0]->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
}

TEST_F(OutputTest, DisabledKindStaysDisabledUntilAStreamTakesIt)
{
    ASSERT_TRUE(job->OpenInputFile(MediaPath("h264_aac.mp4")));
    // vn is set after the input open, so it applies to this output. VideoDisable is still set
    // after the output is opened.
    job->ParseOption("vn", "1");
    ASSERT_EQ(job->OpenOutputFile(Out("novideo.mp4"), false), 1) << job->LastErrMsg;
    EXPECT_EQ(job->OutputFiles[0]->Context->nb_streams, 1u);
    EXPECT_TRUE(job->VideoDisable);
}

TEST_F(OutputTest, MetadataFirstValueOfAKeyStays)
{
    // Of two titles the first stays. timestamp becomes creation_time in ISO form with
    // microseconds, and the pending metadata is consumed.
    job->ParseOption("metadata", "title=A");
    job->ParseOption("metadata", "title=B");
    job->ParseOption("metadata", "artist=C");
    job->ParseOption("timestamp", "2021-03-04 05:06:07Z");
    ASSERT_EQ(job->OpenOutputFile(Out("meta.mkv"), false), 1) << job->LastErrMsg;
    AVDictionary* metadata = job->OutputFiles[0]->Context->metadata;
    EXPECT_STREQ(ff::av_dict_get(metadata, "title", nullptr, 0)->value, "A");
    EXPECT_STREQ(ff::av_dict_get(metadata, "artist", nullptr, 0)->value, "C");
    EXPECT_STREQ(ff::av_dict_get(metadata, "creation_time", nullptr, 0)->value, "2021-03-04T05:06:07.000000Z");
    EXPECT_TRUE(job->Metadata.empty());
}

// With join, one output open covers all three inputs. It returns 3 entries that share one file,
// and TotalDuration is the sum of the inputs. A second joined output is refused.
TEST_F(OutputTest, JoinRepeatsTheOutputPerInput)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(job->OpenInputFile(MediaPath("h264_aac.mp4")));
    int64_t each = job->InputFiles[0]->Context->duration;
    ASSERT_EQ(job->OpenOutputFile(Out("joined.mp4"), true), 3) << job->LastErrMsg;
    EXPECT_TRUE(job->Join);
    EXPECT_EQ(job->TotalDuration, 3 * each);
    EXPECT_EQ(job->OutputFiles[0], job->OutputFiles[2]);
    EXPECT_EQ(job->OpenOutputFile(Out("second.mp4"), true), -1);
    EXPECT_EQ(job->LastErrMsg, "Cannot join more than one output file.");
}

// The input is refused when named directly, through a symlink and through "./". The unchanged size
// shows the check comes before the file is opened for writing.
TEST_F(OutputTest, OutputNamingAnInputIsRefusedBeforeTruncating)
{
    std::string input = Out("input.wav");
    fs::copy_file(MediaPath("audio.wav"), input);
    auto size = fs::file_size(input);
    ASSERT_TRUE(job->OpenInputFile(input));
    fs::create_symlink(input, Out("link.wav"));
    for (const std::string& name : {input, Out("link.wav"), Out("./input.wav")}) {
        EXPECT_EQ(job->OpenOutputFile(name, false), -1);
        EXPECT_EQ(job->LastErrMsg, "Output file is the same as input file");
    }
    EXPECT_EQ(fs::file_size(input), size);
}

// A symlink at the output name, dangling or pointing to an existing file, makes the open fail. It
// stays a link through Cleanup and Reset, its targets are neither created nor written, and the
// user's file keeps its text.
TEST_F(OutputTest, ALinkAtTheNameIsNeitherFollowedNorReplaced)
{
    const std::string elsewhere = test::MakeScratchFolder("link_targets");
    const std::string kept = elsewhere + "/kept.mkv";
    std::ofstream(kept) << "the user's own";
    struct Case {
        std::string name, target;
    } cases[] = {
        {Out("dangling.mkv"), elsewhere + "/none.mkv"},
        {Out("existing.mkv"), kept},
        {Out("dangling-ä.mkv"), elsewhere + "/none-ä.mkv"},  // through the Unicode name
    };
    for (const Case& c : cases) {
        fs::create_symlink(c.target, c.name);
        EXPECT_EQ(job->OpenOutputFile(c.name, false), -1) << c.name;
        EXPECT_EQ(job->LastErrMsg, "Could not open '" + c.name + "'");
        EXPECT_TRUE(fs::is_symlink(c.name)) << c.name;
        job->Cleanup();
        job->Reset();
        EXPECT_TRUE(fs::is_symlink(c.name)) << c.name;
    }
    EXPECT_FALSE(fs::exists(elsewhere + "/none.mkv"));
    EXPECT_FALSE(fs::exists(elsewhere + "/none-ä.mkv"));
    std::ifstream in(kept);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's own");
}

// Cleanup removes the empty file the job created, but not /dev/null, which the job opened without
// creating it. The second open returns 2, the running count of output entries.
TEST_F(OutputTest, CleanupDeletesOnlyTheEmptyFileItCreated)
{
    ASSERT_EQ(job->OpenOutputFile(Out("empty.mkv"), false), 1) << job->LastErrMsg;
    ASSERT_TRUE(fs::exists(Out("empty.mkv")));
    job->ParseOption("f", "matroska");
    // /dev/null has no extension to choose a format by, so matroska is forced with f.
    ASSERT_EQ(job->OpenOutputFile("/dev/null", false), 2) << job->LastErrMsg;
    job->Cleanup();
    EXPECT_FALSE(fs::exists(Out("empty.mkv")));
    EXPECT_TRUE(fs::exists("/dev/null"));
    EXPECT_EQ(job->OutputFileCount(), 0);

    // A file put in its place meanwhile is not the job's.
    job->Reset();
    // After the open, the file is deleted and a new empty one made under the same name. Cleanup
    // must leave that new file alone.
    ASSERT_EQ(job->OpenOutputFile(Out("replaced.mkv"), false), 1);
    fs::remove(Out("replaced.mkv"));
    std::ofstream(Out("replaced.mkv")).close();
    job->Cleanup();
    EXPECT_TRUE(fs::exists(Out("replaced.mkv")));
}

TEST_F(OutputTest, CodecTagRefusedByTheContainerIsDropped)
{
    test::LogCapture log;
    // The mp4 format refuses the DIVX tag, so the tag becomes 0 with a logged notice, while the
    // avi output keeps a nonzero tag. vcodec and an are set again before the second output because
    // the first consumed them.
    job->ParseOption("s", "64x48");
    job->ParseOption("vcodec", "mpeg4");
    job->ParseOption("vtag", "DIVX");
    job->ParseOption("an", "1");
    ASSERT_EQ(job->OpenOutputFile(Out("tag.mp4"), false), 1);
    EXPECT_EQ(job->OutputFiles[0]->Streams[0].Encoder->codec_tag, 0u);
    EXPECT_TRUE(log.Contains("Codec tag DIVX is not accepted by the mp4 format, dropped"));
    job->ParseOption("vcodec", "mpeg4");
    job->ParseOption("an", "1");
    ASSERT_EQ(job->OpenOutputFile(Out("tag.avi"), false), 2);
    EXPECT_EQ(job->OutputFiles[1]->Streams[0].Encoder->codec_tag, 0x58564944u);
}

TEST_F(OutputTest, EncoderSettingsFromTheOptions)
{
    // Traced: 29 fps is not an MPEG-1 rate, so the nearest, 30000/1001, gives the time base.
    // padtop 8 makes the height 48 + 8 = 56, and yuv422p becomes yuv420p. qscale 4 becomes
    // global_quality 4*FF_QP2LAMBDA with the QSCALE flag. In rc_override, a positive q of 2 is a
    // qscale with factor 1.0, while -50 is a percentage, giving factor 0.5 and qscale 0. ac 6 gets
    // the default six-channel layout, and pix_fmt is consumed back to -1.
    job->ParseOption("s", "64x48");
    job->ParseOption("r", "29");
    job->ParseOption("vcodec", "mpeg1video");
    job->ParseOption("rc_override", "0,100,2/101,200,-50");
    job->ParseOption("qscale", "4");
    job->ParseOption("pass", "1");
    job->ParseOption("ac", "6");
    job->ParseOption("padtop", "8");
    job->ParseOption("pix_fmt", "yuv422p");
    ASSERT_EQ(job->OpenOutputFile(Out("settings.mpg"), false), 1) << job->LastErrMsg;
    AVCodecContext* video = job->OutputFiles[0]->Streams[0].Encoder.get();
    EXPECT_EQ(video->time_base.num, 1001);  // 29 fps is not an MPEG-1 rate: the nearest is
    EXPECT_EQ(video->time_base.den, 30000);
    EXPECT_EQ(video->height, 56);
    EXPECT_EQ(video->pix_fmt, AV_PIX_FMT_YUV420P);  // the only format MPEG-1 takes
    EXPECT_EQ(video->global_quality, 4 * FF_QP2LAMBDA);
    EXPECT_TRUE(video->flags & AV_CODEC_FLAG_QSCALE);
    EXPECT_TRUE(video->flags & AV_CODEC_FLAG_PASS1);
    ASSERT_EQ(video->rc_override_count, 2);
    EXPECT_EQ(video->rc_override[0].qscale, 2);
    EXPECT_FLOAT_EQ(video->rc_override[0].quality_factor, 1.0f);
    EXPECT_EQ(video->rc_override[1].qscale, 0);
    EXPECT_FLOAT_EQ(video->rc_override[1].quality_factor, 0.5f);
    AVCodecContext* audio = job->OutputFiles[0]->Streams[1].Encoder.get();
    EXPECT_EQ(audio->ch_layout.nb_channels, 6);
    EXPECT_EQ(audio->ch_layout.order, AV_CHANNEL_ORDER_NATIVE);  // the default layout of six
    EXPECT_EQ(audio->ch_layout.u.mask, AV_CH_LAYOUT_5POINT1_BACK);
    EXPECT_EQ(job->FramePixelFormat, -1);  // consumed by the stream

    // With force_fps the 29 fps is kept as asked, so the time base denominator is 29.
    job->ParseOption("force_fps", "1");
    job->ParseOption("vcodec", "mpeg1video");
    job->ParseOption("an", "1");
    ASSERT_EQ(job->OpenOutputFile(Out("forced.mpg"), false), 2);
    EXPECT_EQ(job->OutputFiles[1]->Streams[0].Encoder->time_base.den, 29);
}

TEST_F(OutputTest, RcOverrideSyntaxError)
{
    job->ParseOption("vcodec", "mpeg4");
    // Each rc_override entry needs three comma-separated fields, so "0/100" makes the video stream
    // fail.
    job->ParseOption("rc_override", "0/100");
    EXPECT_EQ(job->OpenOutputFile(Out("rc.avi"), false), -1);
    EXPECT_EQ(job->LastErrMsg, "new_video_stream fail: error parsing rc_override");
}

TEST_F(OutputTest, NewStreamOptionsAddToTheLastOutput)
{
    // Without audio, the mkv output gets the format's video and subtitle streams. newaudio then
    // appends a stream to that last output, taking the pending acodec and alang and consuming
    // them. The subtitle loop fills the file up to MAX_STREAMS, and one more stream throws.
    job->ParseOption("an", "1");
    ASSERT_EQ(job->OpenOutputFile(Out("more.mkv"), false), 1);
    unsigned before = job->OutputFiles[0]->Context->nb_streams;  // the format's video and subtitle
    job->ParseOption("acodec", "mp2");
    job->ParseOption("alang", "deu");
    job->ParseOption("newaudio", "");
    ASSERT_EQ(job->OutputFiles[0]->Context->nb_streams, before + 1);
    AVStream* stream = job->OutputFiles[0]->Context->streams[before];
    EXPECT_EQ(stream->codecpar->codec_id, AV_CODEC_ID_MP2);
    EXPECT_STREQ(ff::av_dict_get(stream->metadata, "language", nullptr, 0)->value, "deu");
    EXPECT_TRUE(job->AudioLanguage.empty());
    for (int i = static_cast<int>(before) + 1; i < MAX_STREAMS; ++i)
        job->ParseOption("newsubtitle", "");
    EXPECT_EQ(MessageOf([&] { job->ParseOption("newsubtitle", ""); }),
              "Too many streams in one output file (at most 20)");
}

}  // namespace
}  // namespace tessaro
