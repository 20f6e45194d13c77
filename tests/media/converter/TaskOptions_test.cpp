/*
 * Tests how option records and option text reach a TFFmpeg task. It covers the defaults written by
 * the Init functions and how ApplyOutputOptions weighs record fields against text lines. It also
 * checks the messages for bad fields, target presets, metadata and recording timestamps, the
 * narrower groups ApplyInputOptions accepts, and how ParseOptionText reports unknown names. Each
 * fixture test builds a fresh task on bound libraries and starts from initialised output options,
 * so only the fields a test sets differ from the defaults.
 */
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "ConverterTestSupport.h"
#include "LogCapture.h"
#include "media/converter/FFmpeg.h"
#include "media/converter/OptionText.h"
#include "media/converter/RecordTimestamp.h"
#include "media/converter/SystemColors.h"

namespace tessaro {
namespace {

using test::BindConverterLibraries;
using test::MessageOf;

// A task reset on bound libraries, as the component builds one.
class TaskOptionsTest : public ::testing::Test {
protected:
    // Binds the libraries before constructing the task, then resets the task and initialises out,
    // so every test starts from the same state.
    void SetUp() override
    {
        BindConverterLibraries();
        task = std::make_unique<TFFmpeg>(4);
        task->Reset();
        InitOutputOptions(out);
    }
    std::string MetadataValue(const std::string& key) const
    {
        for (const auto& pair : task->Metadata)
            if (pair.Key == key)
                return pair.Value;
        return "<none>";
    }
    std::unique_ptr<TFFmpeg> task;
    TOutputOptions out;
};

// Every field is given a non-default value first, so the checks prove that the Init functions
// overwrite it rather than only showing it was default-constructed.
TEST(OptionRecords, DefaultsAfterInit)
{
    TOutputOptions o;
    o.FrameSize = "1x1";
    o.CropTop = 3;
    o.Metadata.Title = "x";
    o.Tag = 7;
    InitOutputOptions(o);
    EXPECT_TRUE(o.FrameSize.empty());
    EXPECT_EQ(o.CropTop, -1);
    EXPECT_EQ(o.VideoSync, -1);
    EXPECT_EQ(o.AudioSync, 0);
    EXPECT_EQ(o.MuxDelay, -1.0f);
    EXPECT_EQ(o.StartTime, static_cast<int64_t>(0x8000000000000000ull));
    EXPECT_EQ(o.RecordingTime, NoTimeValue);
    EXPECT_EQ(o.TargetDefaultNorm, 1);
    EXPECT_EQ(o.Metadata.Timestamp, -1.0);
    EXPECT_EQ(o.Metadata.Year, -1);
    EXPECT_TRUE(o.Metadata.Title.empty());
    EXPECT_EQ(o.Tag, 0);

    TInputOptions i;
    i.ProgramID = 3;
    i.ExtOptions = "a=1";
    InitInputOptions(i);
    EXPECT_EQ(i.ProgramID, -1);
    EXPECT_EQ(i.StartTime, NoTimeValue);
    EXPECT_TRUE(i.ExtOptions.empty());
}

TEST(SystemColors, SystemColourResolvedPlainValueKept)
{
    // clBtnFace and clWindowText resolve to fixed RGB values, and a plain value without the high
    // flag passes through unchanged.
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0u);
    EXPECT_EQ(ColorToRGB(clWindowText), 0u);
    EXPECT_EQ(ColorToRGB(0x000000FFu), 0xFFu);
    EXPECT_EQ(ColorToRGB(0x80000000u | 200), 0u);  // no such index
}

TEST_F(TaskOptionsTest, RecordFieldsWinOverOptionText)
{
    // Every text line has a record field that InitOutputOptions gave a default, and the record
    // fields win. AudioSync 0 and VideoSync -1 replace the text's 1 and 2, and FrameSize 176x144
    // replaces 320x240.
    out.ExtOptions = "s=320x240\r\nasync=1\r\nvsync=2\r\nalang=fre\r\nisync=1\r\npadcolor=255";
    out.FrameSize = "176x144";
    task->ApplyOutputOptions(out);
    EXPECT_EQ(task->FrameWidth, 176);
    EXPECT_EQ(task->FrameHeight, 144);
    EXPECT_EQ(task->AudioSyncMethod, 0);
    EXPECT_EQ(task->VideoSyncMethod, -1);
    EXPECT_EQ(task->AudioLanguage, "");
    EXPECT_FALSE(task->InputSync);
    // PadColor 0 (black) is applied whatever the text said (red would give Y 76).
    EXPECT_EQ(task->PadColorY & 0xFF, 0);
    // A U and V of 128 together with Y 0 is black; only the low byte is compared.
    EXPECT_EQ(task->PadColorU & 0xFF, 128);
    EXPECT_EQ(task->PadColorV & 0xFF, 128);
}

TEST_F(TaskOptionsTest, CodecLineIsGroupTwoAndKeepsItsValue)
{
    // The upper-case name is lowered and the value is kept, as ForEachOptionLine does for group 2.
    out.ExtOptions = "VCODEC=mpeg4";
    task->ApplyOutputOptions(out);
    EXPECT_EQ(task->VideoCodecName, "mpeg4");
    // The record's own codec comes after the text's.
    out.VideoCodec = "copy";
    // The second apply keeps the text line and also has VideoCodec "copy"; the record's field is
    // applied after the text, so "copy" wins.
    task->ApplyOutputOptions(out);
    EXPECT_TRUE(task->VideoStreamCopy);
}

TEST_F(TaskOptionsTest, CropsComeBeforeTheTextsFrameSize)
{
    task->FrameWidth = 320;
    task->FrameHeight = 240;
    out.CropTop = 40;  // against the input's 240 rows, not the 100 of the text
    out.ExtOptions = "s=100x100";
    // CropTop is applied first, so 40 is checked against the 240 rows; the text's s=100x100 then
    // sets FrameHeight to 100.
    task->ApplyOutputOptions(out);
    EXPECT_EQ(task->CropTop, 40);
    EXPECT_EQ(task->FrameHeight, 100);
}

TEST_F(TaskOptionsTest, FieldErrorsCarryTheirMessages)
{
    // Fill puts one bad field into a fresh record, and Message is the full text MessageOf must
    // return for it.
    struct Case {
        const char* Label;
        void (*Fill)(TOutputOptions&);
        const char* Message;
    };
    const Case cases[] = {
        {"frame rate", [](TOutputOptions& o) { o.FrameRate = "abc"; }, "Incorrect frame rate"},
        {"frame size", [](TOutputOptions& o) { o.FrameSize = "big"; }, "Incorrect frame size"},
        {"aspect", [](TOutputOptions& o) { o.AspectRatio = "4:0"; }, "Incorrect aspect ratio value."},
        {"preset", [](TOutputOptions& o) { o.VideoPreset = "no-such-preset"; }, "Preset \"no-such-preset\" not found"},
    };
    for (const auto& c : cases) {
        // A default-constructed record, not one from InitOutputOptions, with only the bad field
        // set.
        TOutputOptions o;
        c.Fill(o);
        EXPECT_EQ(MessageOf([&] { task->ApplyOutputOptions(o); }), c.Message) << c.Label;
    }
    TOutputOptions tag;
    tag.AudioTag = "abc";
    // The audio tag message is matched only at its start, because rfind with position 0 returning
    // 0 is a prefix test.
    EXPECT_EQ(MessageOf([&] { task->ApplyOutputOptions(tag); }).rfind("audio tag parameter must be 4 chars", 0), 0u);
}

TEST_F(TaskOptionsTest, TargetOutsideOneToThreeDoesNothing)
{
    // Target 4 is outside 1 to 3, so no file format is chosen.
    out.Target = 4;
    task->ApplyOutputOptions(out);
    EXPECT_EQ(task->FileFormatName, "");
    out.Target = 1;
    out.TargetNorm = 5;  // read as "auto", which finds PAL in the 25 fps set before
    // The 25 fps rate set before the apply is what lets the "auto" norm pick PAL; target 1 then
    // gives the vcd format and a height of 288.
    task->SetFrameRate("25");
    task->ApplyOutputOptions(out);
    EXPECT_EQ(task->FileFormatName, "vcd");
    EXPECT_EQ(task->FrameHeight, 288);
}

TEST_F(TaskOptionsTest, MetadataBlockKeys)
{
    // Track 0 and the Timestamp left at -1.0 write no key, and the year's "date" key comes first
    // in Metadata.
    out.Metadata.Year = 2009;
    out.Metadata.Track = 0;
    out.Metadata.Author = "Somebody";
    out.Metadata.Title = "Clip";
    task->ApplyOutputOptions(out);
    EXPECT_EQ(MetadataValue("date"), "2009");
    EXPECT_EQ(MetadataValue("artist"), "Somebody");
    EXPECT_EQ(MetadataValue("title"), "Clip");
    EXPECT_EQ(MetadataValue("track"), "<none>");
    EXPECT_EQ(MetadataValue("creation_time"), "<none>");  // Timestamp -1.0
    EXPECT_EQ(task->Metadata.front().Key, "date");
}

TEST_F(TaskOptionsTest, TimestampInZoneUtcPlusEight)
{
    const char* saved = std::getenv("TZ");
    std::string previous = saved ? saved : "";
    // In POSIX TZ syntax "UTC-8" means eight hours ahead of UTC. So 12:00 local time is 04:00 UTC,
    // and 1262304000 at midnight UTC plus 14400 seconds gives 1262318400.
    setenv("TZ", "UTC-8", 1);
    // 2010-01-01 12:00 local time.
    out.Metadata.Timestamp = 40179.5;
    task->ApplyOutputOptions(out);
    // The zone is restored and reread by tzset so that later tests see the original TZ.
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(task->RecordingTimestamp, 1262318400);
}

TEST_F(TaskOptionsTest, TimestampZeroIsTheConversionTime)
{
    out.Metadata.Timestamp = 0;
    // Timestamp 0 means the time of the apply; the two-second window allows for the clock ticking
    // during the call.
    int64_t before = std::time(nullptr);
    task->ApplyOutputOptions(out);
    EXPECT_GE(task->RecordingTimestamp, before);
    EXPECT_LE(task->RecordingTimestamp, before + 2);
}

TEST(RecordTimestamp, NowReadsBackAsTheClock)
{
    // Round-trips the current time through a local date-time in a zone away from UTC; an offset
    // error would show up as hours, far beyond the two-second tolerance.
    setenv("TZ", "UTC-8", 1);
    int64_t now = std::time(nullptr);
    int64_t back = LocalDateTimeToUnix(NowDateTime());
    unsetenv("TZ");
    tzset();
    EXPECT_LE(std::llabs(back - now), 2);
}

TEST_F(TaskOptionsTest, InputRecordAppliesOnlyGroupsFiveAndTwo)
{
    TInputOptions in;
    // "newaudio" would raise without an output if it were applied.
    in.ExtOptions = "newaudio=1\nacodec=mp3\ns=10x10\nvfilters=hflip\napre=x";
    // Only groups 5 and 2 pass. acodec (a codec line) sets AudioCodecName, while the s, vfilters,
    // apre and newaudio lines leave the task untouched; the format name pgmyuv becomes image2.
    in.FileFormat = "pgmyuv";
    in.StartTime = 1500000;
    in.ProgramID = 2;
    EXPECT_NO_THROW(task->ApplyInputOptions(in));
    EXPECT_EQ(task->AudioCodecName, "mp3");
    EXPECT_EQ(task->FrameWidth, 0);
    EXPECT_EQ(task->VideoFilters, "");
    EXPECT_EQ(task->FileFormatName, "image2");
    EXPECT_EQ(task->StartTime, 1500000);
    EXPECT_EQ(task->ProgramID, 2);
}

TEST_F(TaskOptionsTest, UnknownOptionIsLoggedNotDropped)
{
    test::LogCapture log;
    // g: generic codec option; preset: an encoder's private one; vn: the job's own.
    task->ParseOptionText("frobnicate=1\ng=12\npreset=fast\nvn=1", ogOther);
    // Only frobnicate produces a warning, at warning level; g and preset are known names, and vn
    // sets VideoDisable.
    int warnings = 0;
    for (auto& [level, msg] : log.Entries())
        if (msg.find("Unknown option") != std::string::npos) {
            ++warnings;
            EXPECT_EQ(level, llWarning);
            EXPECT_NE(msg.find("frobnicate"), std::string::npos);
        }
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(task->VideoDisable);
}

}  // namespace
}  // namespace tessaro
