/*
 * Checks the helpers that turn FFmpeg durations, media kinds, open errors, codec ids and tags, and
 * metadata into readable text. The first two tests need no libraries; the rest run on the
 * LoadedLibraries fixture, which binds the libraries once per suite. Open errors are checked from
 * real files, where the text can depend on probing the named file, and from bare error codes on a
 * name with no file behind it.
 */
#include "engine/codec/CodecTexts.h"

#include <gtest/gtest.h>

#include "LoadedLibraries.h"
#include "engine/codec/FFmpegPtr.h"
#include "engine/io/FFmpegFileName.h"

namespace tessaro {
namespace {

TEST(DurationToStr, HoursMinutesSecondsMilliseconds)
{
    // Durations are in microseconds: 3723004000 us is 3723.004 s, so 1 h 2 min 3 s 4 ms. Hours do
    // not wrap at 24 or 100, anything below a millisecond is cut off (999 us reads .000), and
    // AV_NOPTS_VALUE reads N/A.
    struct Case {
        int64_t us;
        const char* text;
    } cases[] = {
        {3723004000LL, "01:02:03.004"},
        {AV_NOPTS_VALUE, "N/A"},
        {360000000000LL, "100:00:00.000"},
        {0, "00:00:00.000"},
        {999, "00:00:00.000"},
        {1000, "00:00:00.001"},
        {59999999, "00:00:59.999"},
        {3600000000LL * 1000, "1000:00:00.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DurationToStr(c.us), c.text) << c.us;
}

TEST(MediaTypeName, KindsAndUnknown)
{
    const char* names[] = {"Unknown", "Video", "Audio", "Data", "Subtitle", "Attachment", "Unknown"};
    // Kinds run from -1 to 5, one past Attachment, so both ends must read Unknown; names is offset
    // by one so that kind -1 reads names[0].
    for (int kind = -1; kind <= 5; ++kind)
        EXPECT_EQ(MediaTypeName(kind), names[kind + 1]) << kind;
}

using CodecTexts = test::LoadedLibraries;

// Hands any opened context to the owning pointer so it is closed on return, and returns only
// OpenInputFile's code.
int OpenCode(const std::string& path)
{
    AVFormatContext* raw = nullptr;
    int code = OpenInputFile(&raw, ToFFmpegFileName(path), nullptr, nullptr);
    AVFormatContextInputPtr input(raw);
    return code;
}

TEST_F(CodecTexts, OpenErrorTextOfBrokenAndMissingFiles)
{
    ff::av_log_set_level(AV_LOG_QUIET);
    struct Case {
        std::string path;
        const char* suffix;
    } cases[] = {
        {test::MediaPath("empty.mp4"), ": Unknown format"},
        {test::MediaPath("garbage.avi"), ": Unknown format"},
        {test::MediaPath("truncated.mp4"), ": Error while parsing header"},
        {test::MediaPath("missing-日本.mp4"), ": no such file or directory"},
        {test::MediaPath("missing.avi"), ": no such file or directory"},
    };
    for (const Case& c : cases) {
        const int code = OpenCode(c.path);
        ASSERT_LT(code, 0) << c.path;
        EXPECT_EQ(OpenErrorText(c.path, code), c.path + c.suffix) << code;
    }
    // The Unicode URL of a file probes that file.
    const std::string truncated = ToFFmpegFileName(test::MediaPath("truncated.mp4"));
    // The same code gives Unknown format for a.avi below, where no file exists; here the file
    // exists, so the header text is expected.
    EXPECT_EQ(OpenErrorText(truncated, AVERROR_INVALIDDATA), truncated + ": Error while parsing header");
}

TEST_F(CodecTexts, OpenErrorTextByCode)
{
    // a.avi is not on disk, so nothing can be probed and each code maps to its fixed text; EPERM
    // and EACCES share one, and the EIO and EDOM texts span lines joined by CR LF.
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {AVERROR(ENOENT), "a.avi: no such file or directory"},
        {AVERROR(EPERM), "a.avi: Error while opening file"},
        {AVERROR(EACCES), "a.avi: Error while opening file"},
        {AVERROR(ENOMEM), "a.avi: memory allocation error occurred"},
        {AVERROR(EIO), "a.avi: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted."},
        {AVERROR(EINVAL), "a.avi: Error while parsing header"},
        {AVERROR_DEMUXER_NOT_FOUND, "a.avi: Unknown format"},
        // No file to probe: nothing recognised.
        {AVERROR_INVALIDDATA, "a.avi: Unknown format"},
        {AVERROR(EDOM), "a.avi: Incorrect image filename syntax.\r\nUse '%d' to specify the image number:\r\n"
                        "  for img1.jpg, img2.jpg, ..., use 'img%d.jpg';\r\n"
                        "  for img001.jpg, img002.jpg, ..., use 'img%03d.jpg'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenErrorText("a.avi", c.code), c.text) << c.code;
}

TEST_F(CodecTexts, CodecNameText)
{
    // A context with no codec opened: only codec_id and codec_tag are set. With the second
    // argument true, the H.264 name is the libx264 encoder's.
    AVCodecContextPtr context(ff::avcodec_alloc_context3(nullptr));
    context->codec_id = AV_CODEC_ID_MPEG4;
    EXPECT_EQ(CodecNameText(context.get(), false), "mpeg4(MPEG-4 part 2)");
    context->codec_id = AV_CODEC_ID_H264;
    EXPECT_EQ(CodecNameText(context.get(), true), "libx264(libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)");
    context->codec_id = AV_CODEC_ID_MPEG2TS;
    EXPECT_EQ(CodecNameText(context.get(), false), "mpeg2ts");

    context->codec_id = AV_CODEC_ID_NONE;
    // With no codec id the tag is shown: its four bytes, lowest first as MKTAG packs them, then
    // its hex value, when every byte prints, space included. Otherwise only hex of at least four
    // digits, as for 1 and for the 0x7F byte.
    struct Case {
        uint32_t tag;
        const char* text;
    } cases[] = {
        {MKTAG('X', 'V', 'I', 'D'), "XVID / 0x44495658"},
        {1, "0x0001"},
        {0xABCDEF12, "0xABCDEF12"},
        {MKTAG('a', 'b', 'c', 0x7F), "0x7F636261"},
        {MKTAG(' ', '~', 'A', '0'), " ~A0 / 0x30417E20"},
    };
    for (const Case& c : cases) {
        context->codec_tag = c.tag;
        EXPECT_EQ(CodecNameText(context.get(), false), c.text);
    }
}

TEST_F(CodecTexts, GetMetadataValueMatchesWholeKeys)
{
    // Only the whole key matches: "tit" finds nothing although "title" starts with it. A missing
    // key or a null dictionary gives the fallback.
    AVDictionary* raw = nullptr;
    ff::av_dict_set(&raw, "title", "Clip", 0);
    ff::av_dict_set(&raw, "titles", "Other", 0);
    AVDictionaryPtr metadata(raw);
    EXPECT_EQ(GetMetadataValue(metadata.get(), "title", "-"), "Clip");
    EXPECT_EQ(GetMetadataValue(metadata.get(), "tit", "-"), "-");
    EXPECT_EQ(GetMetadataValue(metadata.get(), "artist", "none"), "none");
    EXPECT_EQ(GetMetadataValue(nullptr, "title", "none"), "none");
}

}  // namespace
}  // namespace tessaro
