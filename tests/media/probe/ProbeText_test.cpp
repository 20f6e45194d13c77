/*
 * Tests the free text helpers directly: rate and seconds formatting, metadata key conversion,
 * metadata blocks, stream lines, program names and facts read from metadata. Stream-line tests use
 * SyntheticFile, a context built by hand with one 320x240 H.264 stream, so each field can be set
 * exactly. Each helper is called on its own, with no probe involved.
 */
#include "media/probe/ProbeText.h"

#include <gtest/gtest.h>

#include "engine/loader/FFmpegApi.h"
#include "media/probe/FileMetadata.h"
#include "ProbeTestSupport.h"

namespace tessaro {
namespace {

class ProbeTextTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindProbeLibraries(); }
};

// A demuxer context made by hand, so each form can be set up exactly.
struct SyntheticFile {
    // The context is owned by the struct and freed with the streams added to it.
    AVFormatContext* context = ff::avformat_alloc_context();
    ~SyntheticFile() { ff::avformat_free_context(context); }
    AVStream* AddVideo(AVRational timeBase)
    {
        AVStream* stream = ff::avformat_new_stream(context, nullptr);
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = AV_CODEC_ID_H264;
        stream->codecpar->width = 320;
        stream->codecpar->height = 240;
        stream->time_base = timeBase;
        return stream;
    }
};

// Whole rates are written plainly, while fractions are rounded to two decimals: 30000/1001 =
// 29.97002 gives 29.97, and 24000/1001 = 23.976 gives 23.98. A tbn that is a multiple of 1000 is
// written with k, so 12800 stays as it is. A zero numerator or denominator gives an empty string.
TEST_F(ProbeTextTest, RateTextPicksItsForm)
{
    struct Case {
        AVRational rate;
        const char* unit;
        const char* want;
    } cases[] = {
        {{25, 1}, "fps", ", 25 fps"},
        {{30000, 1001}, "fps", ", 29.97 fps"},
        {{90000, 1}, "tbn", ", 90k tbn"},
        {{12800, 1}, "tbn", ", 12800 tbn"},
        {{1000, 1}, "tbn", ", 1k tbn"},
        {{24000, 1001}, "tbr", ", 23.98 tbr"},
        {{0, 1}, "fps", ""},
        {{25, 0}, "fps", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RateText(c.rate, c.unit), c.want) << c.rate.num << "/" << c.rate.den;
}

// Microseconds are shown with six decimals, and the minus sign stays even when the whole part is
// zero: -7000 gives -0.007000.
TEST_F(ProbeTextTest, SecondsTextPutsTheSignInFront)
{
    struct Case {
        int64_t us;
        const char* want;
    } cases[] = {
        {1400000, "1.400000"}, {0, "0.000000"}, {-7000, "-0.007000"}, {-1400000, "-1.400000"}, {59999999, "59.999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondsText(c.us), c.want);
}

// The match is case-sensitive and exact, so tpe1 and the unlisted TPE2 pass through unchanged.
TEST_F(ProbeTextTest, MetadataKeysAreConvertedByExactMatch)
{
    struct Case {
        const char* key;
        const char* want;
    } cases[] = {
        {"TPE1", "artist"}, {"TP1", "artist"}, {"TALB", "album"}, {"TYER", "year"},  {"TRK", "track"},
        {"TSOP", "authorsort"}, {"TLAN", "language"}, {"tpe1", "tpe1"}, {"TPE2", "TPE2"}, {"title", "title"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertMetadataKey(c.key), c.want);
}

// language is skipped, and a dictionary holding nothing else produces no heading at all. Entries
// are indented two spaces more than the heading, with each key padded to 16 columns before ": ".
TEST_F(ProbeTextTest, MetadataBlockSkipsLanguage)
{
    AVDictionary* onlyLanguage = nullptr;
    ff::av_dict_set(&onlyLanguage, "language", "eng", 0);
    TTextLines lines;
    AppendMetadataBlock(lines, "", nullptr);
    AppendMetadataBlock(lines, "", onlyLanguage);
    EXPECT_TRUE(lines.empty());

    ff::av_dict_set(&onlyLanguage, "TPE1", "Someone", 0);
    AppendMetadataBlock(lines, "  ", onlyLanguage);
    ff::av_dict_free(&onlyLanguage);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "  Metadata:");
    EXPECT_EQ(lines[1], "    artist          : Someone");
}

// With a 1/90000 time base, a start of 3600 ticks is 0.04 s and a duration of 900000 ticks is 10
// s. The line carries no tbc field.
TEST_F(ProbeTextTest, StreamLineForms)
{
    SyntheticFile file;
    AVStream* stream = file.AddVideo({1, 90000});
    stream->avg_frame_rate = {30000, 1001};
    stream->r_frame_rate = {30000, 1001};
    stream->start_time = 3600;   // 0.04 s
    stream->duration = 900000;   // 10 s
    ff::av_dict_set(&stream->metadata, "language", "eng", 0);
    std::string line = StreamLine(file.context, 0);
    EXPECT_EQ(line.rfind("Stream #0(eng), 1/90000: Video: h264", 0), 0u) << line;
    EXPECT_NE(line.find(", 29.97 fps, 29.97 tbr, 90k tbn, StartTime: 0.040000, Duration: 00:00:10.000"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find("tbc"), std::string::npos) << line;

    // -630/90000 s = -0.007 s; an unknown duration shows N/A, while an unknown start drops
    // StartTime altogether.
    stream->start_time = -630;  // -0.007 s
    stream->duration = AV_NOPTS_VALUE;
    line = StreamLine(file.context, 0);
    EXPECT_NE(line.find(", StartTime: -0.007000, Duration: N/A"), std::string::npos) << line;

    stream->start_time = AV_NOPTS_VALUE;
    line = StreamLine(file.context, 0);
    EXPECT_EQ(line.find("StartTime"), std::string::npos) << line;
}

// For mpegts, the stream id is shown in lowercase hex, and the time base 2/180000 is shown reduced
// to 1/90000.
TEST_F(ProbeTextTest, StreamLineShowsIdsAndAspect)
{
    SyntheticFile file;
    file.context->iformat = ff::av_find_input_format("mpegts");
    AVStream* stream = file.AddVideo({2, 180000});  // reduced to 1/90000
    stream->id = 0x1E1;
    stream->sample_aspect_ratio = {4, 3};
    std::string line = StreamLine(file.context, 0);
    EXPECT_EQ(line.rfind("Stream #0[0x1e1], 1/90000: ", 0), 0u) << line;
    // 320 x 4 : 240 x 3 reduces to 16:9.
    EXPECT_NE(line.find(", PAR 4:3 DAR 16:9"), std::string::npos) << line;

    // Once the codec parameters carry the same 4:3, no PAR is shown.
    stream->codecpar->sample_aspect_ratio = {4, 3};
    line = StreamLine(file.context, 0);
    EXPECT_EQ(line.find("PAR"), std::string::npos) << line;
}

// A zero time base is shown as 0/1.
TEST_F(ProbeTextTest, StreamLineRepairsTimeBaseOnACopy)
{
    SyntheticFile file;
    AVStream* stream = file.AddVideo({0, 0});
    std::string line = StreamLine(file.context, 0);
    EXPECT_NE(line.find(", 0/1: "), std::string::npos) << line;
    EXPECT_EQ(stream->time_base.den, 0);  // the stream itself is left alone
}

// service_provider and service_name take precedence over provider_name and name, and a missing
// part shows N/A.
TEST_F(ProbeTextTest, ProgramNamesPreferTheServiceKeys)
{
    SyntheticFile file;
    AVProgram program{};
    EXPECT_EQ(ProgramNameText(&program), "N/A@N/A");
    ff::av_dict_set(&program.metadata, "provider_name", "OldProvider", 0);
    ff::av_dict_set(&program.metadata, "name", "OldName", 0);
    EXPECT_EQ(ProgramNameText(&program), "OldProvider@OldName");
    ff::av_dict_set(&program.metadata, "service_provider", "FFmpeg", 0);
    ff::av_dict_set(&program.metadata, "service_name", "Service01", 0);
    EXPECT_EQ(ProgramNameText(&program), "FFmpeg@Service01");
    ff::av_dict_free(&program.metadata);
}

// An empty dictionary gives zeros and an empty author. A track of 3/12 gives 3. Once date and
// author are added, they take precedence over year and artist.
TEST_F(ProbeTextTest, FileFactsFromMetadata)
{
    AVDictionary* metadata = nullptr;
    EXPECT_EQ(MetadataTimestamp(metadata), 0);
    EXPECT_EQ(MetadataYear(metadata), 0);
    EXPECT_EQ(MetadataTrack(metadata), 0);
    EXPECT_EQ(MetadataAuthor(metadata), "");

    ff::av_dict_set(&metadata, "creation_time", "2024-01-02T03:04:05.000000Z", 0);
    ff::av_dict_set(&metadata, "year", "1999", 0);
    ff::av_dict_set(&metadata, "track", "3/12", 0);
    ff::av_dict_set(&metadata, "artist", "Band", 0);
    EXPECT_EQ(MetadataTimestamp(metadata), 1704164645);
    EXPECT_EQ(MetadataYear(metadata), 1999);
    EXPECT_EQ(MetadataTrack(metadata), 3);
    EXPECT_EQ(MetadataAuthor(metadata), "Band");

    ff::av_dict_set(&metadata, "date", "2021-06-30", 0);
    ff::av_dict_set(&metadata, "author", "Writer", 0);
    EXPECT_EQ(MetadataYear(metadata), 2021);
    EXPECT_EQ(MetadataAuthor(metadata), "Writer");
    ff::av_dict_free(&metadata);
}

}  // namespace
}  // namespace tessaro
