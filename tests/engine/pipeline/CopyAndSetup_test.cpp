// Stream copy, and set-up errors that reach the job's terminate text.
#include <fstream>

#include "PipelineTestSupport.h"

namespace tessaro::pipeline_test {
namespace {

class CopyTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

// Both codecs are copy, so packets pass through undecoded, and each stream's codec, packet count
// and key-packet count must equal the source's.
TEST_F(CopyTest, AviToAviCopyKeepsEveryPacket)
{
    const std::string out = ScratchFile("copy", "copy.avi");
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out, {{"vcodec", "copy"}, {"acodec", "copy"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    EXPECT_TRUE(run.Job->Finished);
    const FileFacts source = Probe(test::MediaPath("mpeg4_mp3.avi"), false);
    const FileFacts copy = Probe(out, false);
    // Streams are compared by index, so the copy must keep both the number and the order of the
    // source's streams.
    ASSERT_EQ(copy.Streams.size(), source.Streams.size());
    for (size_t i = 0; i < source.Streams.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy.Streams[i].Codec, source.Streams[i].Codec);
        EXPECT_EQ(copy.Streams[i].Packets, source.Streams[i].Packets);
        EXPECT_EQ(copy.Streams[i].KeyPackets, source.Streams[i].KeyPackets);
    }
}

// The video packets' times in decode order, and how many pictures of an open
// group come before its key frame (they refer to the group before).
struct PacketTimes {
    std::vector<std::pair<int64_t, int64_t>> PtsDts;  // microseconds
    int Reordered = 0;       // packets whose pts is not their dts
    int LeadingPictures = 0;  // right after a key frame in decode order, shown before it
};

// Reads every video packet of the file in decode order and turns its pts and dts from the stream's
// time base into microseconds. A file that fails to open gives an empty result, and with no video
// stream the loop never runs.
PacketTimes VideoPacketTimes(const std::string& file)
{
    PacketTimes times;
    AVFormatContext* ic = nullptr;
    if (ff::avformat_open_input(&ic, file.c_str(), nullptr, nullptr) < 0)
        return times;
    AVFormatContextInputPtr owner(ic);
    ff::avformat_find_stream_info(ic, nullptr);
    const int video = ff::av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacketPtr packet(ff::av_packet_alloc());
    int64_t keyPts = AV_NOPTS_VALUE;
    while (video >= 0 && ff::av_read_frame(ic, packet.get()) >= 0) {
        if (packet->stream_index == video) {
            const AVRational tb = ic->streams[video]->time_base;
            // For example, with a time base of 1/12800, a pts of 512 becomes 40000 µs.
            const int64_t pts = ff::av_rescale_q(packet->pts, tb, AVRational{1, 1000000});
            const int64_t dts = ff::av_rescale_q(packet->dts, tb, AVRational{1, 1000000});
            times.PtsDts.emplace_back(pts, dts);
            // This compares the raw stream values before rescaling, so rounding cannot count a
            // packet as reordered.
            times.Reordered += packet->pts != packet->dts;
            if (keyPts != AV_NOPTS_VALUE && pts < keyPts)
                ++times.LeadingPictures;
            // keyPts only holds the pts of a key packet that is not the file's first. It is
            // cleared on every other packet, so only the single packet right after a later key
            // frame is checked against it. The first group has no group before it to lead into.
            keyPts = (packet->flags & AV_PKT_FLAG_KEY) && times.PtsDts.size() > 1 ? pts : AV_NOPTS_VALUE;
        }
        // The packet is unreferenced each round so the same allocation is reused by the next
        // av_read_frame.
        ff::av_packet_unref(packet.get());
    }
    return times;
}

TEST_F(CopyTest, Mp4CopyOfBFramesKeepsEveryPacketAndItsTimes)
{
    const std::string clip = test::MediaPath("h264_bframes.mp4");
    const PacketTimes sourceTimes = VideoPacketTimes(clip);
    // These guard the clip itself: without reordered packets and open groups, the copy checks
    // below would prove nothing about decode order.
    ASSERT_GT(sourceTimes.Reordered, 10) << "the clip has no B-frames";
    ASSERT_GT(sourceTimes.LeadingPictures, 0) << "the clip has no open groups";

    const std::string out = ScratchFile("copy", "copy.mp4");
    JobRun run = RunJob({clip}, {}, out, {{"vcodec", "copy"}, {"acodec", "copy"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    const FileFacts source = Probe(clip);
    const FileFacts copy = Probe(out);
    const StreamFacts* v = copy.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Packets, source.First(AVMEDIA_TYPE_VIDEO)->Packets);
    EXPECT_EQ(v->DecodedFrames, source.First(AVMEDIA_TYPE_VIDEO)->DecodedFrames);
    // Every picture keeps its presentation time, in presentation order.
    EXPECT_EQ(v->FramePts, source.First(AVMEDIA_TYPE_VIDEO)->FramePts);
    EXPECT_EQ(copy.First(AVMEDIA_TYPE_AUDIO)->Packets, source.First(AVMEDIA_TYPE_AUDIO)->Packets);
    // The decode order and the reordering are kept packet for packet (the
    // copy may start its time line elsewhere: compared from the first packet).
    const PacketTimes copyTimes = VideoPacketTimes(out);
    ASSERT_EQ(copyTimes.PtsDts.size(), sourceTimes.PtsDts.size());
    // The offset is taken from the first dts and removed from both pts and dts of the copy. The
    // 1000 µs tolerance allows 1 ms of rounding between the two files' time bases.
    const auto offset = copyTimes.PtsDts[0].second - sourceTimes.PtsDts[0].second;
    for (size_t i = 0; i < sourceTimes.PtsDts.size(); ++i) {
        EXPECT_NEAR(copyTimes.PtsDts[i].first - offset, sourceTimes.PtsDts[i].first, 1000) << "packet " << i;
        EXPECT_NEAR(copyTimes.PtsDts[i].second - offset, sourceTimes.PtsDts[i].second, 1000) << "packet " << i;
    }
}

class SetupErrorTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
};

// Each case's options make set-up fail before any frame is written. The callback must be installed
// before Start so that it sees the message.
TEST_F(SetupErrorTest, MessagesReachTheTerminateText)
{
    struct Case {
        const char* name;
        TOptions options;
        bool hook;
        const char* message;
    };
    const Case cases[] = {
        {"maps", {{"map", "0.0"}}, false, "Number of stream maps must match number of output streams"},
        {"missing stream", {{"map", "0.5"}, {"map", "0.1"}}, false, "Could not find input stream #0.5"},
        {"missing sync stream", {{"map", "0.0:0.7"}, {"map", "0.1"}}, false, "Could not find sync stream #0.7"},
        {"type mismatch", {{"map", "0.1"}, {"map", "0.0"}}, false,
         "Codec type mismatch for mapping #0.1 (Audio) -> #0.0 (Video)"},
        {"copy and hook", {{"vcodec", "copy"}}, true,
         "-vcodec copy and CustomHook are incompatible (frames are not decoded)"},
        {"copy and volume", {{"acodec", "copy"}, {"vol", "512"}}, false,
         "-acodec copy and -vol are incompatible (frames are not decoded)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = ScratchFile("setup", "out.avi");
        JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out, c.options, false, false);
        ASSERT_TRUE(run.Opened) << run.OpenError;
        std::string terminateText;
        bool terminated = false;
        // This captures the locals by reference and reads ExceptionMsg at the moment the job
        // terminates.
        run.Job->TerminateCallback = [&](TCustomFFmpeg* job) {
            terminated = true;
            terminateText = job->ExceptionMsg;
        };
        // Installing a hook together with video copy is what makes this case fail.
        if (c.hook)
            run.Job->HookCallback = [](TCustomFFmpeg*, TBitmap*, int, int64_t, bool&, bool&) {};
        run.Job->Start(false);
        EXPECT_TRUE(terminated);
        EXPECT_TRUE(run.Job->ExceptionRaised);
        EXPECT_EQ(terminateText, c.message);
        EXPECT_FALSE(run.Job->Finished);
        // Nothing was written: the empty output is removed by the job.
        EXPECT_FALSE(std::ifstream(out).good());
    }
}

TEST_F(SetupErrorTest, MapsChooseAndSyncStreams)
{
    // Verbose capture is needed because the stream-mapping report is logged at that level.
    LogCapture log(llVerbose);
    const std::string out = ScratchFile("setup", "mapped.avi");
    // "0.1:0.0" maps input stream 1 and names stream 0.0 as its sync stream, which the report
    // prints after the mapping line.
    JobRun run = RunJob({test::MediaPath("mpeg4_mp3.avi")}, {}, out,
                        {{"map", "0.0"}, {"map", "0.1:0.0"}, {"vcodec", "mpeg4"}});
    ASSERT_TRUE(run.Opened) << run.OpenError;
    ASSERT_FALSE(run.Job->ExceptionRaised) << run.Job->ExceptionMsg;
    EXPECT_TRUE(log.Contains("Stream mapping:"));
    EXPECT_TRUE(log.Contains("  Stream #0.0 -> #0.0 (Video)"));
    EXPECT_TRUE(log.Contains("  Stream #0.1 -> #0.1 (Audio)"));
    EXPECT_TRUE(log.Contains(" [sync #0.0 (Audio)]"));
}

}  // namespace
}  // namespace tessaro::pipeline_test
