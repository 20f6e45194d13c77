// The information text of demuxer contexts made by hand and attached, so each
// line's form can be set up exactly.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ProbeTestSupport.h"
#include "engine/loader/FFmpegApi.h"
#include "media/probe/CustomAVProbe.h"

namespace tessaro {
namespace {

// The fixture builds an mpegts demuxer context by hand, with unknown duration and start. Tests
// then set its fields directly and read the lines through an attached probe.
class AttachedContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::BindProbeLibraries();
        // Fixing the time zone keeps the Time Stamp line the same on every machine.
        setenv("TZ", "UTC", 1);
        context = ff::avformat_alloc_context();
        context->iformat = ff::av_find_input_format("mpegts");
        context->duration = AV_NOPTS_VALUE;
        context->start_time = AV_NOPTS_VALUE;
    }
    // The probe is closed first; it does not own the attached context. The program arrays live on
    // the test's stack, so they are unhooked before avformat_free_context, which would otherwise
    // try to free them.
    void TearDown() override
    {
        probe.CloseFile();
        context->programs = nullptr;  // the programs below are the test's own
        context->nb_programs = 0;
        ff::avformat_free_context(context);
    }
    // Adds an mpeg2video or mp2 stream with a 1/90000 time base; the id set here appears in
    // brackets on the stream line.
    AVStream* AddStream(AVMediaType kind, int id)
    {
        AVStream* stream = ff::avformat_new_stream(context, nullptr);
        stream->codecpar->codec_type = kind;
        stream->codecpar->codec_id = kind == AVMEDIA_TYPE_VIDEO ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MP2;
        stream->time_base = {1, 90000};
        stream->id = id;
        return stream;
    }
    // Attaching again on every call makes the probe re-read the context after a test changes its
    // fields.
    std::vector<std::string> Lines()
    {
        probe.Attach(context);
        std::string text;
        probe.GetFileInfoText(text);
        return test::SplitInfoLines(text);
    }

    AVFormatContext* context = nullptr;
    TCustomAVProbe probe;
};

// An unknown duration or a zero bit rate shows N/A. StartTime is left out when the start is
// unknown or negative. Bit rates are divided by 1000 in integer arithmetic, so 999 gives 0 kb/s.
// Also, 3723004000 µs is 3723.004 s, which is 01:02:03.004.
TEST_F(AttachedContextTest, FileLines)
{
    struct Case {
        int64_t duration, start, bitRate;
        std::vector<std::string> want;  // lines 5 to 7 onwards, up to the first stream
    } cases[] = {
        {AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0, {"Duration: N/A", "Bit Rate: N/A"}},
        {3723004000, 1400000, 128000, {"Duration: 01:02:03.004", "StartTime: 1.400000", "Bit Rate: 128 kb/s"}},
        {1000000, -7000, 999, {"Duration: 00:00:01.000", "Bit Rate: 0 kb/s"}},
        {1000000, 0, 1000, {"Duration: 00:00:01.000", "StartTime: 0.000000", "Bit Rate: 1 kb/s"}},
    };
    for (const auto& c : cases) {
        context->duration = c.duration;
        context->start_time = c.start;
        context->bit_rate = c.bitRate;
        auto lines = Lines();
        // Four header lines (name, format name, long name, size) come before the wanted lines;
        // with no streams, nothing follows them.
        ASSERT_EQ(lines.size(), 4 + c.want.size()) << c.duration;
        EXPECT_EQ(lines[1], "Format Name: mpegts");
        EXPECT_EQ(lines[2], "Format Long Name: MPEG-TS (MPEG-2 Transport Stream)");
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(lines[4 + i], c.want[i]);
    }
}

// Metadata keeps its insertion order, and TPE1 is shown converted to artist. The creation time
// becomes Timestamp 1704164645, counted in seconds since the epoch.
TEST_F(AttachedContextTest, TimeStampAndMetadataBlock)
{
    ff::av_dict_set(&context->metadata, "creation_time", "2024-01-02T03:04:05.000000Z", 0);
    ff::av_dict_set(&context->metadata, "TPE1", "Someone", 0);
    ff::av_dict_set(&context->metadata, "title", "A Title", 0);
    auto lines = Lines();
    // 11 lines = 4 header lines, Duration, Bit Rate, Time Stamp, the Metadata heading and 3
    // entries.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[6], "Time Stamp: 2024-01-02 03:04:05");
    EXPECT_EQ(lines[7], "Metadata:");
    EXPECT_EQ(lines[8], "  creation_time   : 2024-01-02T03:04:05.000000Z");
    EXPECT_EQ(lines[9], "  artist          : Someone");
    EXPECT_EQ(lines[10], "  title           : A Title");

    TFileStreamInfo info;
    probe.GetFileStreamInfo(info);
    EXPECT_EQ(info.Timestamp, 1704164645);
    EXPECT_EQ(info.Author, "");  // TPE1 is shown as "artist" but is no author key
}

// The context has no size of its own, so FileSize falls back to the file named by url: 3000 bytes
// / 1024 = 2.93 KB. Once the url names a missing file, a fresh Attach gives -1.
TEST_F(AttachedContextTest, SizeOnDiskWhenTheDemuxerHasNone)
{
    const std::string path = test::MakeScratchFolder("probe-size") + "/file.ts";
    std::ofstream(path, std::ios::binary) << std::string(3000, 'x');
    context->url = ff::av_strdup(path.c_str());
    auto lines = Lines();
    EXPECT_EQ(probe.FileSize(), 3000);
    EXPECT_EQ(lines[0], "File Name: " + path);
    EXPECT_EQ(lines[3], "File Size: 2.93 KB");

    ff::av_freep(&context->url);
    context->url = ff::av_strdup((path + ".missing").c_str());
    probe.Attach(context);
    EXPECT_EQ(probe.FileSize(), -1);
}

// Each program lists its streams in its own stream_index order, so a stream can appear under two
// programs. A stream in no program is listed afterwards, and a program without metadata shows
// N/A@N/A.
TEST_F(AttachedContextTest, ProgramsListTheirStreamsInTheirOrder)
{
    AddStream(AVMEDIA_TYPE_VIDEO, 0x100);
    AddStream(AVMEDIA_TYPE_AUDIO, 0x101);
    AVStream* lone = AddStream(AVMEDIA_TYPE_AUDIO, 0x102);
    ff::av_dict_set(&lone->metadata, "language", "deu", 0);

    unsigned firstIndexes[] = {1, 0};
    unsigned secondIndexes[] = {0};
    AVProgram first{}, second{};
    first.id = 1;
    first.stream_index = firstIndexes;
    first.nb_stream_indexes = 2;
    ff::av_dict_set(&first.metadata, "service_provider", "FFmpeg", 0);
    ff::av_dict_set(&first.metadata, "service_name", "One", 0);
    second.id = 7;
    second.stream_index = secondIndexes;
    second.nb_stream_indexes = 1;
    AVProgram* programs[] = {&first, &second};
    context->programs = programs;
    context->nb_programs = 2;

    auto lines = Lines();
    EXPECT_EQ(probe.ProgramCount(), 2);
    std::vector<std::string> heads;
    for (const auto& l : lines)
        if (l.rfind("Program", 0) == 0 || l.rfind("Stream", 0) == 0 || l.rfind("  ", 0) == 0)
            heads.push_back(l.substr(0, l.find(',')));
    std::vector<std::string> want = {
        "Program 1 FFmpeg@One", "  Metadata:", "    service_provider: FFmpeg", "    service_name    : One",
        "Stream #1[0x101]", "Stream #0[0x100]", "Program 7 N/A@N/A", "Stream #0[0x100]", "Stream #2[0x102](deu)",
    };
    EXPECT_EQ(heads, want);
    // Only the first program has a dictionary to free; TearDown unhooks the program array.
    ff::av_dict_free(&first.metadata);
}

}  // namespace
}  // namespace tessaro
