/*
 * Tests how a transcode job parses and stores its options. A table of refused inputs is checked
 * against the exact text that MessageOf returns for each one. Other tests cover the number readers
 * and the job fields that each option sets, and check that Reset returns a used job to the state
 * of a fresh one. Most tests use the fixture's job. Each RefusalCase first applies its `before`
 * options in order, then parses the option under test. The locale test changes LC_NUMERIC and
 * restores the saved name before it ends.
 */
#include <clocale>
#include <cstdlib>
#include <tuple>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "engine/transcode/OptionNumbers.h"

namespace tessaro {
namespace {

using test::JobTest;
using test::MessageOf;

// One refused option: the options to apply first, the option name and value under test, and the
// exact message expected.
struct RefusalCase {
    // Applied in order before the refused option, so that checks which depend on an earlier option
    // can be reached; the crop checks need a frame size set by "s".
    std::vector<std::pair<std::string, std::string>> before;
    std::string name;
    std::string value;
    std::string message;
};

// gtest uses this overload in failure output, so a failing case prints as name=value instead of
// the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name << "=" << c.value; }

// JobTest supplies the job under test, and the parameter interface supplies one RefusalCase per
// instantiation.
class OptionRefusal : public JobTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OptionRefusal, RaisesItsMessage)
{
    const RefusalCase& c = GetParam();
    // These calls are not wrapped, so an exception from a setup option fails the test as an
    // exception, not as a message mismatch.
    for (auto& [n, v] : c.before)
        job->ParseOption(n, v);
    // Only the last call goes through MessageOf, so the message compared is the one for the option
    // under test.
    EXPECT_EQ(MessageOf([&] { job->ParseOption(c.name, c.value); }), c.message);
}

// "1,2,...,N"
std::string Numbers(int n)
{
    // Builds a comma list with no trailing comma; Numbers(3) gives "1,2,3", and Numbers(0) gives
    // an empty string.
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += std::to_string(i) + (i < n ? "," : "");
    return text;
}

// Shared by croptop and cropbottom. With size 320x240, croptop 240 takes the whole height and is
// refused, while croptop 10 is accepted.
const char* kVerticalCrop =
    "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and scale second.";
// Shared by cropleft and cropright. With width 320, cropleft 320 and cropright 400 are refused.
const char* kHorizontalCrop =
    "Horizontal crop dimensions are outside the range of the original image.\nRemember to crop first and scale "
    "second.";

// Some cases mark edges: itsscale index 20 equals MAX_STREAMS and is refused, as is -1; absf "
// nosuch=1" is reported without its leading space; 63 matrix values fail at coeff 62; "44.1" and
// "1e6" are refused as integers.
INSTANTIATE_TEST_SUITE_P(
    Messages, OptionRefusal,
    ::testing::Values(
        RefusalCase{{}, "threads", "2", "TODO: option - threads"},
        RefusalCase{{}, "threads", "", "TODO: option - threads"},
        RefusalCase{{}, "aspect", "4:0", "Incorrect aspect ratio value."},
        RefusalCase{{}, "aspect", "abc", "Incorrect aspect ratio value."},
        RefusalCase{{}, "qscale", "256", "qscale must be > 0.0 and <= 255"},
        RefusalCase{{}, "qscale", "0", "qscale must be > 0.0 and <= 255"},
        RefusalCase{{}, "qscale", "x", "'x' is not a valid floating point value"},
        RefusalCase{{}, "pass", "3", "pass number can be only 1 or 2"},
        RefusalCase{{}, "pass", "0", "pass number can be only 1 or 2"},
        RefusalCase{{}, "vtag", "DIVXX", "video tag parameter must be 4 chars"},
        RefusalCase{{}, "atag", "ab", "audio tag parameter must be 4 chars"},
        RefusalCase{{}, "stag", "abcde", "subtitle tag parameter must be 4 chars"},
        RefusalCase{{}, "metadata", "title", "Missing ="},
        RefusalCase{{}, "itsscale", "20:2", "stream index over MAX_STREAMS(20)"},
        RefusalCase{{}, "itsscale", "-1:2", "stream index over MAX_STREAMS(20)"},
        RefusalCase{{}, "vbsf", "nosuch", "Unknown bitstream filter nosuch"},
        RefusalCase{{}, "absf", " nosuch=1", "Unknown bitstream filter nosuch=1"},
        RefusalCase{{}, "r", "abc", "Incorrect frame rate"},
        RefusalCase{{}, "s", "abc", "Incorrect frame size"},
        RefusalCase{{}, "t", "xyz", "Invalid duration value for t: xyz"},
        RefusalCase{{}, "ss", "1:2:3:4:5", "Invalid duration value for ss: 1:2:3:4:5"},
        RefusalCase{{}, "itsoffset", "q", "Invalid duration value for itsoffset: q"},
        RefusalCase{{}, "timestamp", "yesterday", "Invalid date value for timestamp: yesterday"},
        RefusalCase{{}, "pix_fmt", "nosuch", "Unknown pixel format requested: nosuch"},
        RefusalCase{{}, "intra_matrix", Numbers(63), "Syntax error in matrix \"" + Numbers(63) + "\" at coeff 62"},
        RefusalCase{{}, "newaudio", "", "At least one output file must be specified"},
        RefusalCase{{}, "newvideo", "", "At least one output file must be specified"},
        RefusalCase{{{"s", "320x240"}}, "croptop", "240", kVerticalCrop},
        RefusalCase{{{"s", "320x240"}}, "cropbottom", "300", kVerticalCrop},
        RefusalCase{{{"s", "320x240"}}, "cropleft", "320", kHorizontalCrop},
        RefusalCase{{{"s", "320x240"}}, "cropright", "400", kHorizontalCrop},
        RefusalCase{{}, "vframes", "abc", "'abc' is not a valid integer value"},
        RefusalCase{{}, "ar", "44.1", "'44.1' is not a valid integer value"},
        RefusalCase{{}, "vol", "", "'' is not a valid integer value"},
        RefusalCase{{}, "fs", "1e6", "'1e6' is not a valid integer value"},
        RefusalCase{{}, "dts_delta_threshold", "1,5", "'1,5' is not a valid floating point value"},
        RefusalCase{{}, "vhook", "relative/plugin.so", "Failed to add video hook function: relative/plugin.so"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        // Appending the index keeps names unique when an option repeats; the two threads cases
        // become threads0 and threads1.
        std::string name = info.param.name + std::to_string(info.index);
        // gtest test names allow only letters, digits and underscores, so other characters become
        // '_'. The cast to unsigned char keeps isalnum defined for negative char values.
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// StrToInt accepts leading spaces and a sign, and reads hex after "$", "0x" or "x". It refuses
// trailing spaces, inner spaces, fractions and values past the 32-bit range.
TEST(OptionNumbers, VclIntegerRules)
{
    EXPECT_EQ(StrToInt("  42"), 42);
    EXPECT_EQ(StrToInt("-7"), -7);
    EXPECT_EQ(StrToInt("+7"), 7);
    // "$ff" reads as hex 255, and "0x10" and "x10" both read as 16.
    EXPECT_EQ(StrToInt("$ff"), 255);
    EXPECT_EQ(StrToInt("0x10"), 16);
    EXPECT_EQ(StrToInt("x10"), 16);
    // INT32_MIN is accepted. "2147483648" in the bad list is one past INT32_MAX and must fail.
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    // Every bad input raises a message that quotes it, including the empty string; "0x" fails
    // because no digits follow the prefix.
    for (const char* bad : {"", " ", "42 ", "4 2", "2147483648", "0x", "1.0", "abc"})
        EXPECT_EQ(MessageOf([&] { StrToInt(bad); }), std::string("'") + bad + "' is not a valid integer value")
            << bad;
}

TEST(OptionNumbers, DecimalPointWhateverTheLocale)
{
    // A locale with a decimal comma must not change how option values read.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale may overwrite the name it returns on a later call, so the name is copied before
    // switching. A null result falls back to "C".
    std::string saved = previous ? previous : "C";
    // If de_DE.UTF-8 is missing, setlocale returns null, the checks run in the current locale, and
    // the log line at the end reports this.
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_DOUBLE_EQ(StrToFloat("0.25"), 0.25);
    // Surrounding spaces are accepted for floats, unlike StrToInt, which refuses "42 ".
    EXPECT_DOUBLE_EQ(StrToFloat(" 1e3 "), 1000.0);
    // A decimal comma is refused even under a locale that writes numbers with one.
    EXPECT_EQ(MessageOf([] { StrToFloat("0,25"); }), "'0,25' is not a valid floating point value");
    size_t end = 0;
    // Reading starts at offset 2, past "1:", so only "0.5" is read.
    EXPECT_DOUBLE_EQ(StrToDoubleC("1:0.5", 2, end), 0.5);
    // EXPECT failures do not abort, so the saved locale is restored even after a failed check, and
    // later tests keep it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched)
        GTEST_LOG_(INFO) << "de_DE locale not installed; checked in the C locale only";
}

TEST_F(JobTest, BooleanOptionsTrueUnlessZero)
{
    // For dump, "0" clears the flag, while an empty value or any other text sets it.
    job->ParseOption("dump", "0");
    EXPECT_FALSE(job->DoPktDump);
    job->ParseOption("dump", "");
    EXPECT_TRUE(job->DoPktDump);
    // Clearing first makes the following true result come from "yes" and not from the earlier
    // empty value.
    job->ParseOption("dump", "0");
    job->ParseOption("dump", "yes");
    EXPECT_TRUE(job->DoPktDump);
    job->ParseOption("copyts", "0");
    // copyts and xerror end up true even when given "0".
    EXPECT_TRUE(job->CopyTs);
    job->ParseOption("xerror", "0");
    EXPECT_TRUE(job->ExitOnError);
    job->ParseOption("vn", "1");
    EXPECT_TRUE(job->VideoDisable);
}

TEST_F(JobTest, CropReducesTheKnownSize)
{
    job->ParseOption("s", "320x240");
    // Cropping 10 from height 240 leaves FrameHeight at 230.
    job->ParseOption("croptop", "10");
    EXPECT_EQ(job->FrameHeight, 230);
    EXPECT_EQ(job->CropTop, 10);
    // A negative crop leaves both CropTop and FrameHeight unchanged.
    job->ParseOption("croptop", "-1");
    EXPECT_EQ(job->CropTop, 10);
    EXPECT_EQ(job->FrameHeight, 230);
    job->ParseOption("cropleft", "20");
    // 20 from each side takes width 320 down to 280.
    job->ParseOption("cropright", "20");
    EXPECT_EQ(job->FrameWidth, 280);
}

TEST_F(JobTest, PadColourInFixedPointYuv)
{
    // Each input colour with the expected Y, U and V bytes; black "0" and white "$FFFFFF" both
    // give neutral chroma of 128.
    struct {
        const char* value;
        int y, u, v;
    } cases[] = {{"255", 76, 85, 255}, {"0", 0, 128, 128}, {"$FFFFFF", 255, 128, 128}, {"$FF0000", 29, 255, 107}};
    for (auto& c : cases) {
        job->ParseOption("padcolor", c.value);
        // The 0xff mask compares only the low byte of each stored component.
        EXPECT_EQ(job->PadColorY & 0xff, c.y) << c.value;
        EXPECT_EQ(job->PadColorU & 0xff, c.u) << c.value;
        EXPECT_EQ(job->PadColorV & 0xff, c.v) << c.value;
    }
    // After -4, PadTop reads 0; the later 8 shows that positive values are stored.
    job->ParseOption("padtop", "-4");
    EXPECT_EQ(job->PadTop, 0);
    job->ParseOption("padtop", "8");
    EXPECT_EQ(job->PadTop, 8);
}

TEST_F(JobTest, TimesInMicroseconds)
{
    // "1:02.5" is 62.5 seconds, which is 62,500,000 microseconds; t sets both the recording time
    // and the total duration.
    job->ParseOption("t", "1:02.5");
    EXPECT_EQ(job->RecordingTime, 62500000);
    EXPECT_EQ(job->TotalDuration, 62500000);
    job->ParseOption("ss", "10");
    EXPECT_EQ(job->StartTime, 10000000);
    // Negative offsets are allowed: -0.5 seconds is -500,000.
    job->ParseOption("itsoffset", "-0.5");
    EXPECT_EQ(job->InputTsOffset, -500000);
    // The whole seconds after the epoch come to 1577934245, so the expected 1577934246 shows the
    // .6 fraction rounded up rather than dropped.
    job->ParseOption("timestamp", "2020-01-02 03:04:05.6Z");
    EXPECT_EQ(job->RecordingTimestamp, 1577934246);
}

TEST_F(JobTest, StreamAndMetadataMaps)
{
    // "0.1:0.0" maps file 0 stream 1 and syncs it to file 0 stream 0.
    job->ParseOption("map", "0.1:0.0");
    // With no sync part, "1:2" syncs to itself, so both sync indices repeat 1 and 2.
    job->ParseOption("map", "1:2");
    // map_meta_data reads output file first and input file second.
    job->ParseOption("map_meta_data", "0:1");
    ASSERT_EQ(job->StreamMaps.size(), 2u);
    EXPECT_EQ(job->StreamMaps[0].FileIndex, 0);
    EXPECT_EQ(job->StreamMaps[0].StreamIndex, 1);
    EXPECT_EQ(job->StreamMaps[0].SyncFileIndex, 0);
    EXPECT_EQ(job->StreamMaps[0].SyncStreamIndex, 0);
    EXPECT_EQ(job->StreamMaps[1].FileIndex, 1);
    EXPECT_EQ(job->StreamMaps[1].StreamIndex, 2);
    EXPECT_EQ(job->StreamMaps[1].SyncFileIndex, 1);
    EXPECT_EQ(job->StreamMaps[1].SyncStreamIndex, 2);
    ASSERT_EQ(job->MetadataMaps.size(), 1u);
    EXPECT_EQ(job->MetadataMaps[0].OutFile, 0);
    EXPECT_EQ(job->MetadataMaps[0].InFile, 1);
}

TEST(JobTables, AppendsBeyondTheirCapacityRaise)
{
    // The libraries are bound before a separate job is built, since this test does not use the
    // fixture.
    test::BindConverterLibraries();
    TCustomFFmpeg job(1);
    job.Reset();
    // Exactly MAX_STREAMS maps fit; the next one raises.
    for (int i = 0; i < MAX_STREAMS; ++i)
        job.ParseOption("map", "0:0");
    EXPECT_EQ(MessageOf([&] { job.ParseOption("map", "0:0"); }), "Too many stream maps (at most 20)");
    // The metadata map table holds one entry, so the second call raises.
    job.ParseOption("map_meta_data", "0:0");
    EXPECT_EQ(MessageOf([&] { job.ParseOption("map_meta_data", "0:0"); }), "Too many metadata maps (at most 1)");
    // The path plus 64 arguments exceeds the limit of 64. The count error is raised instead of the
    // load failure seen for a missing hook file.
    std::string many = "/nonexistent/hook.so";
    for (int i = 0; i < MaxVideoHookArgs; ++i)
        many += " a";
    EXPECT_EQ(MessageOf([&] { job.ParseOption("vhook", many); }), "Too many video hook arguments (at most 64)");
}

TEST_F(JobTest, MetadataSplitsAtTheFirstEqualSign)
{
    // Only the first '=' splits, so the value keeps "A=B".
    job->ParseOption("metadata", "title=A=B");
    // An empty value after '=' is accepted, unlike "title" with no '=', which is refused.
    job->ParseOption("metadata", "comment=");
    ASSERT_EQ(job->Metadata.size(), 2u);
    EXPECT_EQ(job->Metadata[0].Key, "title");
    EXPECT_EQ(job->Metadata[0].Value, "A=B");
    EXPECT_EQ(job->Metadata[1].Value, "");
}

TEST_F(JobTest, ParsedValuesLandInTheirFields)
{
    // "16:9" is stored as the ratio 1.7777778; a plain decimal such as "1.5" is also accepted.
    job->ParseOption("aspect", "16:9");
    EXPECT_FLOAT_EQ(job->FrameAspectRatio, 1.7777778f);
    job->ParseOption("aspect", "1.5");
    EXPECT_FLOAT_EQ(job->FrameAspectRatio, 1.5f);
    job->ParseOption("qscale", "255");
    EXPECT_FLOAT_EQ(job->VideoQScale, 255.0f);
    job->ParseOption("vtag", "DIVX");
    // The first character of the tag lands in the lowest byte, so "DIVX" packs as 0x58564944.
    EXPECT_EQ(job->VideoCodecTag & 0xff, static_cast<uint32_t>('D'));
    EXPECT_EQ(job->VideoCodecTag, 0x58564944u);
    job->ParseOption("r", "30000/1001");
    EXPECT_EQ(job->FrameRate.Num, 30000);
    EXPECT_EQ(job->FrameRate.Den, 1001);
    // An empty frame rate leaves the previous 30000/1001 in place.
    job->ParseOption("r", "");
    EXPECT_EQ(job->FrameRate.Num, 30000);
    // A size name such as "vga" sets both dimensions.
    job->ParseOption("s", "vga");
    EXPECT_EQ(job->FrameWidth, 640);
    EXPECT_EQ(job->FrameHeight, 480);
    // "1:0.5" stores the scale at InputTsScales[0][1].
    job->ParseOption("itsscale", "1:0.5");
    EXPECT_DOUBLE_EQ(job->InputTsScales[0][1], 0.5);
    job->ParseOption("pix_fmt", "yuv422p");
    EXPECT_EQ(job->FramePixelFormat, AV_PIX_FMT_YUV422P);
    job->ParseOption("sample_fmt", "s16");
    EXPECT_EQ(job->AudioSampleFormat, AV_SAMPLE_FMT_S16);
    // A rate of 0 leaves AudioSampleRate at 44100 rather than storing 0.
    job->ParseOption("ar", "0");
    EXPECT_EQ(job->AudioSampleRate, 44100);
    job->ParseOption("ac", "6");
    EXPECT_EQ(job->AudioChannels, 6);
    // The file size limit takes the same "$" hex form as StrToInt.
    job->ParseOption("fs", "$100000");
    EXPECT_EQ(job->LimitFileSize, 0x100000);
    job->ParseOption("vfilters", "hflip");
    // An empty filter string keeps the earlier "hflip".
    job->ParseOption("vfilters", "");
    EXPECT_EQ(job->VideoFilters, "hflip");
    // "pgmyuv" sets the compat flag and stores "image2" as the format name; an empty format keeps
    // that name.
    job->ParseOption("f", "pgmyuv");
    EXPECT_TRUE(job->PgmYuvCompat);
    EXPECT_EQ(job->FileFormatName, "image2");
    job->ParseOption("f", "");
    EXPECT_EQ(job->FileFormatName, "image2");
}

TEST_F(JobTest, StoredValuesOfEachKind)
{
    test::LogCapture log;
    job->ParseOption("vsync", "2");
    job->ParseOption("me_threshold", "7");
    job->ParseOption("dframes", "9");
    job->ParseOption("muxdelay", "0.25");
    job->ParseOption("muxpreload", "0.125");
    job->ParseOption("slang", "fra");
    job->ParseOption("tvstd", "ntsc");
    EXPECT_EQ(job->VideoSyncMethod, 2);
    EXPECT_EQ(job->MeThreshold, 7);
    // me_threshold is still stored even though a no-effect line is logged.
    EXPECT_TRUE(log.Contains("Option me_threshold has no effect with the installed libraries"));
    EXPECT_EQ(job->MaxFrames[mkData], 9);
    // dframes sets only the data entry of MaxFrames; the video entry keeps INT32_MAX.
    EXPECT_EQ(job->MaxFrames[mkVideo], INT32_MAX);
    EXPECT_FLOAT_EQ(job->MuxMaxDelay, 0.25f);
    EXPECT_FLOAT_EQ(job->MuxPreload, 0.125f);
    EXPECT_EQ(job->SubtitleLanguage, "fra");
    EXPECT_EQ(job->VideoStandard, "ntsc");
    // Setting tvstd also raises HasVideoStandard.
    EXPECT_TRUE(job->HasVideoStandard);
}

TEST_F(JobTest, MatrixOf64Coefficients)
{
    std::string text;
    for (int i = 1; i <= 64; ++i)
        text += std::to_string(i) + (i < 64 ? "," : "");
    // All 64 coefficients are accepted and stored in order, while the 63-value list above is
    // refused.
    job->ParseOption("intra_matrix", text);
    ASSERT_EQ(job->IntraMatrix.size(), 64u);
    EXPECT_EQ(job->IntraMatrix[0], 1);
    EXPECT_EQ(job->IntraMatrix[63], 64);
}

TEST_F(JobTest, CodecNamesAndStreamCopy)
{
    job->ParseOption("vcodec", "copy");
    job->ParseOption("vcodec", "mpeg4");
    // A later codec name does not clear the copy flag set by "copy".
    EXPECT_TRUE(job->VideoStreamCopy);
    EXPECT_EQ(job->VideoCodecName, "mpeg4");
    // An empty audio codec name does not turn on stream copy.
    job->ParseOption("acodec", "");
    EXPECT_FALSE(job->AudioStreamCopy);
    job->ParseOption("acodec", "mp2");
    EXPECT_EQ(job->AudioCodecName, "mp2");
}

TEST_F(JobTest, BitstreamFiltersGoToTheirKind)
{
    job->ParseOption("vbsf", "dump_extra=x");
    job->ParseOption("vbsf", "=dump_extra");
    job->ParseOption("absf", "");
    job->ParseOption("sbsf", "null");
    // The two vbsf values leave a single filter named dump_extra, the empty absf adds none, and
    // sbsf "null" adds one.
    ASSERT_EQ(job->VideoBitstreamFilters.size(), 1u);
    EXPECT_STREQ(job->VideoBitstreamFilters[0]->filter->name, "dump_extra");
    EXPECT_TRUE(job->AudioBitstreamFilters.empty());
    EXPECT_EQ(job->SubtitleBitstreamFilters.size(), 1u);
}

TEST_F(JobTest, LogOnlyOptions)
{
    test::LogCapture log;
    job->ParseOption("y", "");
    job->ParseOption("timelimit", "10");
    job->ParseOption("pix_fmt", "list");
    job->ParseOption("sample_fmt", "list");
    job->ParseOption("sameq", "1");
    EXPECT_TRUE(log.Contains("Do nothing: option - y"));
    EXPECT_TRUE(log.Contains("Warning: -timelimit not implemented on Windows"));
    // "list" logs the formats without setting one, so FramePixelFormat stays at -1.
    EXPECT_EQ(job->FramePixelFormat, -1);
    EXPECT_TRUE(job->SameQuality);
    EXPECT_TRUE(log.Contains("Option sameq has no effect with the installed libraries"));
    // The heading line and 66 formats, then the heading and 5 sample formats.
    int formatLines = 0;
    // Lines containing "Do nothing" are excluded, so the count covers only the list output logged
    // at llInfo.
    for (auto& [level, line] : log.Entries())
        if (level == llInfo && line.find("Do nothing") == std::string::npos)
            ++formatLines;
    EXPECT_EQ(formatLines, 67 + 6);
}

TEST_F(JobTest, UnknownNamesChangeNothing)
{
    // Neither an unknown name nor an empty name throws.
    EXPECT_NO_THROW(job->ParseOption("no_such_option_anywhere", "1"));
    EXPECT_NO_THROW(job->ParseOption("", ""));
}

TEST_F(JobTest, ResetLeavesNoOptionBehind)
{
    const std::pair<const char*, std::string> options[] = {
        {"s", "320x240"},      {"croptop", "10"},  {"padcolor", "255"}, {"vframes", "5"},   {"dframes", "1"},
        {"dump", "1"},         {"copyts", ""},     {"vsync", "2"},      {"aq", "3"},        {"vlang", "eng"},
        {"tvstd", "pal"},      {"ss", "4"},        {"t", "1"},          {"fs", "9"},        {"vcodec", "copy"},
        {"vtag", "DIVX"},      {"pix_fmt", "yuv422p"}, {"ar", "8000"},  {"metadata", "a=b"}, {"map", "0:0"},
        {"vbsf", "null"},      {"intra_matrix", Numbers(64)}, {"f", "pgmyuv"}, {"me_threshold", "3"}};
    // Options of many kinds are applied first, so that any field Reset misses would differ from a
    // fresh job.
    for (auto& [name, value] : options)
        job->ParseOption(name, value);
    job->Reset();
    TCustomFFmpeg fresh(4);
    fresh.Reset();
    // The tuple compares each listed field at once; operator== on std::tuple compares element by
    // element.
    auto facts = [](const TCustomFFmpeg& j) {
        return std::make_tuple(j.FrameWidth, j.FrameHeight, j.CropTop, j.PadColorY, j.PadColorU, j.MaxFrames,
                               j.DoPktDump, j.CopyTs, j.VideoSyncMethod, j.AudioQScale, j.VideoLanguage,
                               j.VideoStandard, j.HasVideoStandard, j.StartTime, j.RecordingTime, j.TotalDuration,
                               j.LimitFileSize, j.VideoStreamCopy, j.VideoCodecTag, j.FramePixelFormat,
                               j.AudioSampleRate, j.Metadata.size(), j.StreamMaps.size(),
                               j.VideoBitstreamFilters.size(), j.IntraMatrix, j.FileFormatName, j.PgmYuvCompat,
                               j.MeThreshold);
    };
    EXPECT_EQ(facts(*job), facts(fresh));
    // Checking the known default shows that the fresh job itself starts from INT32_MAX, so the
    // comparison above is against the expected default.
    EXPECT_EQ(fresh.MaxFrames[mkVideo], INT32_MAX);
}

TEST_F(JobTest, PreviewFlagsLocked)
{
    job->SetPreviewFlagsLocked(PreviewWindowFlag | PreviewBitmapFlag);
    EXPECT_EQ(job->PreviewFlagsLocked(), 3);
    // Setting replaces the earlier flags rather than adding to them, so 3 becomes 2.
    job->SetPreviewFlagsLocked(PreviewBitmapFlag);
    EXPECT_EQ(job->PreviewFlagsLocked(), 2);
}

TEST_F(JobTest, SettersOfTheRecordFields)
{
    // A negative volume is stored as 256, while 512 is kept as given.
    job->SetAudioVolume(-1);
    EXPECT_EQ(job->AudioVolume, 256);
    job->SetAudioVolume(512);
    EXPECT_EQ(job->AudioVolume, 512);
    // A preload of 0 is stored as 0.5.
    job->SetMuxPreload(0);
    EXPECT_FLOAT_EQ(job->MuxPreload, 0.5f);
    // NoPtsValue gives a start time of 0 but a recording time of INT64_MAX.
    job->SetStartTime(NoPtsValue);
    EXPECT_EQ(job->StartTime, 0);
    job->SetRecordingTime(NoPtsValue);
    EXPECT_EQ(job->RecordingTime, INT64_MAX);
    job->SetProgramID(-1);
    EXPECT_EQ(job->ProgramID, 0);
    // The generated stats name contains "vstats_" and ends in ".log".
    job->SetVStats();
    EXPECT_NE(job->VStatsFileName.find("vstats_"), std::string::npos);
    EXPECT_EQ(job->VStatsFileName.substr(job->VStatsFileName.size() - 4), ".log");
}

}  // namespace
}  // namespace tessaro
