/*
 * Drives the engine's input and output opening against the bound FFmpeg libraries. OpenInputFile
 * and OpenOutputFile send "unicode:utf8:" names through the engine's own I/O and plain names
 * through the library. They limit protocols to LocalProtocolWhitelist and report failures as
 * AVERROR codes, while CloseOutputFile and the context owners release what was opened. The network
 * tests count connections on a loopback listener and use a short time-out to show that opens give
 * up.
 */
#include "engine/io/FormatIO.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "BoundLibraries.h"
#include "LoopbackListener.h"
#include "TestExports.h"
#include "TestMedia.h"
#include "engine/codec/CodecTexts.h"
#include "engine/codec/FFmpegPtr.h"
#include "engine/io/FFmpegFileName.h"
#include "engine/io/UnicodeIO.h"
#include "engine/loader/FFmpegLoader.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

class FormatIO : public ::testing::Test {
protected:
    // Runs once for the suite, before any test calls into the bound libraries, and silences
    // library logging.
    static void SetUpTestSuite()
    {
        test::BindProbeLibraries();
        ff::av_log_set_level(AV_LOG_QUIET);
    }
    // Every test relies on UnicodeIOReady answering true and stops at once otherwise.
    void SetUp() override { ASSERT_TRUE(UnicodeIOReady()); }

    std::string folder_ = test::MakeScratchFolder("format-io");
};

struct stat StatOf(const std::string& path)
{
    struct stat st {};
    // The struct is zero-initialised so a failed stat still returns defined fields; the
    // expectation reports the path.
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

int CountPackets(AVFormatContext* s)
{
    AVPacketPtr packet(ff::av_packet_alloc());
    int count = 0;
    // Reads until av_read_frame fails, end of file included, and unrefs each packet so its buffer
    // is freed before the packet is reused.
    while (ff::av_read_frame(s, packet.get()) >= 0) {
        ++count;
        ff::av_packet_unref(packet.get());
    }
    return count;
}

TEST_F(FormatIO, UnicodeClipOpensThroughEngineIOAndStaysUnchanged)
{
    const std::string path = test::MediaPath("clip-äöü-日本.mp4");
    const struct stat before = StatOf(path);
    const std::string name = ToFFmpegFileName(path);
    ASSERT_TRUE(IsUnicodeUrl(name));
    {
        AVFormatContext* raw = nullptr;
        ASSERT_EQ(OpenInputFile(&raw, name, nullptr, nullptr), 0);
        AVFormatContextInputPtr input(raw);
        EXPECT_TRUE(IsUnicodeIO(input->pb));
        EXPECT_STREQ(input->protocol_whitelist, LocalProtocolWhitelist);
        ASSERT_GE(ff::avformat_find_stream_info(input.get(), nullptr), 0);
        EXPECT_EQ(input->nb_streams, 2u);
        EXPECT_GT(input->duration, 1900000);
        EXPECT_GT(CountPackets(input.get()), 50);
        // Seeks back to the start so that a second full pass shows the engine's I/O can rewind.
        ASSERT_GE(ff::av_seek_frame(input.get(), -1, 0, AVSEEK_FLAG_BACKWARD), 0);
        EXPECT_GT(CountPackets(input.get()), 50);
    }
    // The input was closed when its scope ended, so size and modification time are compared after
    // every read and seek; equal values show the open wrote nothing.
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(FormatIO, PlainNameOpensThroughTheLibrary)
{
    AVFormatContext* raw = nullptr;
    ASSERT_EQ(OpenInputFile(&raw, ToFFmpegFileName(test::MediaPath("mpeg4_mp3.avi")), nullptr, nullptr), 0);
    AVFormatContextInputPtr input(raw);
    // A name without high bytes keeps the library's own I/O.
    EXPECT_FALSE(IsUnicodeIO(input->pb));
    EXPECT_STREQ(input->iformat->name, "avi");
}

TEST_F(FormatIO, OpenFailuresLeaveNothingOpen)
{
    struct Case {
        std::string name;
        int error;
    } cases[] = {
        {ToFFmpegFileName(folder_ + "/missing-日本.mp4"), AVERROR(ENOENT)},
        {ToFFmpegFileName(folder_ + "/missing.mp4"), AVERROR(ENOENT)},
        {"unicode:utf8:" + folder_, AVERROR(EISDIR)},
        {ToFFmpegFileName(test::MediaPath("garbage.avi")), AVERROR_INVALIDDATA},
    };
    for (const Case& c : cases) {
        AVFormatContext* raw = nullptr;
        EXPECT_EQ(OpenInputFile(&raw, c.name, nullptr, nullptr), c.error) << c.name;
        // Every failure must leave the context pointer null, so there is nothing to close; a
        // folder gives EISDIR and an undecodable file AVERROR_INVALIDDATA.
        EXPECT_EQ(raw, nullptr);
    }
}

// A file name must never reach a protocol that reads other files or the network.
TEST_F(FormatIO, ProtocolsOutsideTheListAreRefused)
{
    const std::string clip = test::MediaPath("audio.wav");
    for (const std::string& name : {"concat:" + clip + "|" + clip, "subfile,,start,0,end,0,,:" + clip,
                                    std::string("data:audio/wav;base64,UklGRg=="), "file:" + clip}) {
        AVFormatContext* raw = nullptr;
        int result = OpenInputFile(&raw, name, nullptr, nullptr);
        AVFormatContextInputPtr input(raw);
        // Only "file:" opens. concat, subfile and data are refused without keeping a context, and
        // OpenErrorText builds the "Protocol not allowed" message for them.
        if (name.rfind("file:", 0) == 0) {
            EXPECT_EQ(result, 0) << name;
        } else {
            EXPECT_EQ(raw, nullptr);
            EXPECT_EQ(result, ProtocolNotAllowedError) << name;
            EXPECT_EQ(OpenErrorText(name, result), name + ": Protocol not allowed");
        }
    }
}

AVStream* AddPcmStream(AVFormatContext* s)
{
    AVStream* stream = ff::avformat_new_stream(s, nullptr);
    // Mono 16-bit PCM at 8000 Hz with a 1/8000 time base, so one tick is one sample.
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    stream->codecpar->sample_rate = 8000;
    stream->codecpar->format = AV_SAMPLE_FMT_S16;
    ff::av_channel_layout_default(&stream->codecpar->ch_layout, 1);
    stream->time_base = AVRational{1, 8000};
    return stream;
}

int WritePacket(AVFormatContext* s, int streamIndex, int64_t pts, uint8_t* data, int size)
{
    AVPacketPtr packet(ff::av_packet_alloc());
    packet->data = data;
    packet->size = size;
    packet->stream_index = streamIndex;
    packet->pts = packet->dts = pts;
    return testff::av_write_frame(s, packet.get());
}

TEST_F(FormatIO, UnicodeOutputIsWrittenAndClosedByTheEngine)
{
    const std::string path = folder_ + "/out-äöü-日本.wav";
    const std::string name = ToFFmpegFileName(path);
    {
        AVFormatContext* raw = nullptr;
        ASSERT_GE(testff::avformat_alloc_output_context2(&raw, nullptr, "wav", name.c_str()), 0);
        AVFormatContextOutputPtr output(raw);
        AVStream* stream = AddPcmStream(output.get());
        ASSERT_EQ(OpenOutputFile(output.get(), name), 0);
        EXPECT_TRUE(IsUnicodeIO(output->pb));
        EXPECT_TRUE(fs::exists(fs::u8path(path)));
        ASSERT_GE(ff::avformat_write_header(output.get(), nullptr), 0);
        uint8_t samples[1600] = {};
        for (int i = 0; i < 5; ++i)
            ASSERT_GE(WritePacket(output.get(), stream->index, i * 800, samples, sizeof samples), 0);
        ASSERT_GE(ff::av_write_trailer(output.get()), 0);
        // CloseOutputFile must clear pb, so the owner finds nothing left to close.
        EXPECT_EQ(CloseOutputFile(output.get()), 0);
        EXPECT_EQ(output->pb, nullptr);
    }
    EXPECT_GT(fs::file_size(fs::u8path(path)), 5u * 1600);
    AVFormatContext* raw = nullptr;
    ASSERT_EQ(OpenInputFile(&raw, name, nullptr, nullptr), 0);
    AVFormatContextInputPtr input(raw);
    EXPECT_STREQ(input->iformat->name, "wav");
    ASSERT_GE(ff::avformat_find_stream_info(input.get(), nullptr), 0);
    // Five packets of 800 samples at 8000 Hz last 0.5 s, which is 500000 microseconds.
    EXPECT_EQ(input->duration, 500000);
}

TEST_F(FormatIO, OutputOwnerClosesAnOpenFile)
{
    const std::string path = folder_ + "/left-open-ä.wav";
    {
        AVFormatContext* raw = nullptr;
        ASSERT_GE(testff::avformat_alloc_output_context2(&raw, nullptr, "wav", nullptr), 0);
        AVFormatContextOutputPtr output(raw);
        AddPcmStream(output.get());
        ASSERT_EQ(OpenOutputFile(output.get(), ToFFmpegFileName(path)), 0);
        // Neither the trailer nor CloseOutputFile is called; the owner's destructor alone must
        // flush and close the file.
        ASSERT_GE(ff::avformat_write_header(output.get(), nullptr), 0);
    }
    // The header reached the file: the owner flushed and closed it.
    EXPECT_GE(fs::file_size(fs::u8path(path)), 44u);
}

// image2 opens one file per picture itself, through io_open and io_close2.
TEST_F(FormatIO, MuxerThatOpensItsOwnFilesUsesEngineIO)
{
    const std::string pattern = folder_ + "/bild-ä-%03d.bmp";
    const std::string name = ToFFmpegFileName(pattern);
    AVFormatContext* raw = nullptr;
    ASSERT_GE(testff::avformat_alloc_output_context2(&raw, nullptr, "image2", name.c_str()), 0);
    AVFormatContextOutputPtr output(raw);
    AVStream* stream = ff::avformat_new_stream(output.get(), nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_BMP;
    stream->codecpar->width = 2;
    stream->codecpar->height = 2;
    stream->time_base = AVRational{1, 25};
    ASSERT_EQ(OpenOutputFile(output.get(), name), 0);
    // image2 opens a file for each picture itself, so no pb is opened here.
    EXPECT_EQ(output->pb, nullptr);
    ASSERT_GE(ff::avformat_write_header(output.get(), nullptr), 0);
    uint8_t first[] = "first picture";
    uint8_t second[] = "second";
    ASSERT_GE(WritePacket(output.get(), 0, 0, first, sizeof first), 0);
    ASSERT_GE(WritePacket(output.get(), 0, 1, second, sizeof second), 0);
    ASSERT_GE(ff::av_write_trailer(output.get()), 0);
    // The %03d pattern puts the pictures in -001 and -002, and each file holds exactly its
    // packet's bytes, terminating zero included.
    EXPECT_EQ(fs::file_size(fs::u8path(folder_ + "/bild-ä-001.bmp")), sizeof first);
    EXPECT_EQ(fs::file_size(fs::u8path(folder_ + "/bild-ä-002.bmp")), sizeof second);
}

// Opens Name as an input and analyses it; answers the open's result.
int OpenAndAnalyse(const std::string& name)
{
    AVFormatContext* raw = nullptr;
    const int result = OpenInputFile(&raw, name, nullptr, nullptr);
    AVFormatContextInputPtr input(raw);
    // Analysis runs only after a successful open, and StartInputOperation is called on the same
    // context before it.
    if (result >= 0) {
        StartInputOperation(raw);
        ff::avformat_find_stream_info(raw, nullptr);
    }
    return result;
}

TEST_F(FormatIO, LocalNamesNeverReachTheNetwork)
{
    test::TLoopbackListener listener;
    ASSERT_TRUE(listener.Ready());
    const std::string playlist = folder_ + "/holiday.mp4";
    // The playlist is written under a .mp4 name and points at the listener, so any attempt to
    // follow it would show up as a connection.
    test::WritePlaylist(playlist, "http://" + listener.Address() + "/segment.ts");
    const std::string names[] = {
        playlist,
        ToFFmpegFileName(folder_ + "/Ferien-ä.mp4"),
        "concat:http://" + listener.Address() + "/a.ts|" + playlist,
        "subfile,,start,0,end,100,,:http://" + listener.Address() + "/a.ts",
    };
    test::WritePlaylist(folder_ + "/Ferien-ä.mp4", "http://" + listener.Address() + "/segment.ts");
    for (const std::string& name : names) {
        OpenAndAnalyse(name);
        // Zero connections after each name show that neither the local playlists nor the concat
        // and subfile names reach the listener.
        EXPECT_EQ(listener.Connections(), 0) << name;
    }
}

TEST_F(FormatIO, NetworkNamesStayAllowedAndNeverBlockForGood)
{
    const int saved = NetworkIOTimeoutMs();
    // 300 ms keeps the three time-outs short; the saved value is put back at the end.
    SetNetworkIOTimeoutMs(300);
    test::TLoopbackListener listener;
    ASSERT_TRUE(listener.Ready());
    // A server that accepts and never answers, a listen nobody connects to,
    // and a port nobody sends to: each open gives up after the time-out.
    int freePort;
    {
        test::TLoopbackListener spare;
        // The spare listener closes when its scope ends, which leaves its port free for the tcp
        // listen and udp cases.
        freePort = spare.Port();
    }
    for (const std::string& name : {"http://" + listener.Address() + "/clip.mp4",
                                    "tcp://127.0.0.1:" + std::to_string(freePort) + "?listen",
                                    "udp://127.0.0.1:" + std::to_string(freePort)})
        EXPECT_EQ(OpenAndAnalyse(name), AVERROR(ETIMEDOUT)) << name;
    // Only the http case connects, and that server never answers; the tcp listen waits for a peer
    // and the udp read receives no data.
    EXPECT_EQ(listener.Connections(), 1);
    SetNetworkIOTimeoutMs(saved);
}

}  // namespace
}  // namespace tessaro
