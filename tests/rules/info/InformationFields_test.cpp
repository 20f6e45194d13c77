/*
 * Tests the text formatting behind the information panel. It covers frame rates and audio bit
 * rates, values cut out of a probe's text report, and the fields built for audio-only and
 * video-only files. It also covers splitting a long path into folder and name, and the creation
 * time of a file on disk. `InformationFieldsOf` combines the report text with the stream
 * structures. Codec names come from the text, while sizes, rates and channels come from the
 * structures.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "rules/info/InformationFields.h"

namespace tessaro {
namespace {

// The rate is numerator over denominator, with at most two decimals and trailing zeros dropped:
// 30000/1001 is 29.970… and reads "29.97", 24000/1001 is 23.976… and reads "23.98", 50/2 reads
// "25". A zero or negative part gives an empty text, even -1/-1.
TEST(InformationFields, FrameRates)
{
    const struct {
        int32_t num, den;
        const char* text;
    } cases[] = {
        {30000, 1001, "29.97 fps"}, {25, 1, "25 fps"},   {24000, 1001, "23.98 fps"}, {50, 2, "25 fps"},
        {251, 10, "25.1 fps"},      {25, 0, ""},         {25, -1, ""},               {-1, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameRateText(c.num, c.den), c.text) << c.num << "/" << c.den;
}

// Bits become kbps with as many decimals as needed: 96750 reads "96.75" and 64001 reads "64.001".
// Zero still reads "0 kbps", while a negative rate gives empty text.
TEST(InformationFields, AudioBitRates)
{
    const struct {
        int32_t rate;
        const char* text;
    } cases[] = {{128000, "128 kbps"}, {96750, "96.75 kbps"}, {64001, "64.001 kbps"}, {0, "0 kbps"}, {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(AudioBitRateText(c.rate), c.text) << c.rate;
}

TEST(InformationFields, TextValues)
{
    const std::string text = "File Name: /a/b.mp4\r\nDuration: 00:00:02.00\r\n"
                             "Stream #0.0: Video: mpeg4, yuv420p\r\nStream #0.1: Audio: mp3, 44100 Hz\r\n";
    // A value starts after its key and stops at the end character. A missing key gives "". The
    // width counts from the start of the key, so in the last case a width of 8 leaves only 3
    // characters after the 5-character "Key: ".
    EXPECT_EQ(InfoTextValue(text, "Duration: ", '\r', 51), "00:00:02.00");
    EXPECT_EQ(InfoTextValue(text, "Video: ", ',', 51), "mpeg4");
    EXPECT_EQ(InfoTextValue(text, "Audio: ", ',', 51), "mp3");
    EXPECT_EQ(InfoTextValue(text, "Bit Rate: ", '\r', 51), "");
    // Without the end character within the width, the value stops at the width.
    EXPECT_EQ(InfoTextValue("Key: abcdefgh", "Key: ", '\r', 8), "abc");
}

// With default video info the video fields stay empty. The audio codec comes from the text and the
// other audio fields come from the structure.
TEST(InformationFields, AudioOnlyAndVideoOnly)
{
    TVideoStreamInfo video;
    TAudioStreamInfo audio;
    audio.BitRate = 128000;
    audio.SampleRate = 44100;
    audio.Channels = 2;
    const std::string audioText = "File Name: /m/a.mp3\r\nStream #0.0: Audio: mp3, 44100 Hz, stereo\r\n";
    TInformationFields fields = InformationFieldsOf(audioText, video, audio);
    EXPECT_EQ(fields.VideoCodec, "");
    EXPECT_EQ(fields.FrameSize, "");
    EXPECT_EQ(fields.FrameRate, "");
    EXPECT_EQ(fields.AudioCodec, "mp3");
    EXPECT_EQ(fields.AudioBitRate, "128 kbps");
    EXPECT_EQ(fields.AudioSampleRate, "44100 Hz");
    EXPECT_EQ(fields.AudioChannels, "2");

    // The same video structure, now filled, is paired with default audio info, so the audio fields
    // are empty this time.
    video.Width = 640;
    video.Height = 480;
    video.FrameRateNum = 30000;
    video.FrameRateDen = 1001;
    const std::string videoText = "File Name: /m/v.mp4\r\nStream #0.0: Video: mpeg4, yuv420p, 640x480\r\n";
    fields = InformationFieldsOf(videoText, video, TAudioStreamInfo{});
    EXPECT_EQ(fields.VideoCodec, "mpeg4");
    EXPECT_EQ(fields.FrameSize, "640 X 480 pixels");
    EXPECT_EQ(fields.FrameRate, "29.97 fps");
    EXPECT_EQ(fields.AudioCodec, "");
    EXPECT_EQ(fields.AudioBitRate, "");
    EXPECT_EQ(fields.AudioSampleRate, "");
    EXPECT_EQ(fields.AudioChannels, "");
}

// The folder is built past 300 characters to check that the split uses the whole path. Everything
// up to and including the last slash is the folder.
TEST(InformationFields, NameAndFolderFromTheWholePath)
{
    std::string folder = "/";
    while (folder.size() < 300)
        folder += "a-rather-long-folder-name/";
    TInformationFields fields =
        InformationFieldsOf("File Name: " + folder + "clip.mp4\r\nDuration: N/A\r\n", {}, {});
    EXPECT_EQ(fields.Folder, folder);
    EXPECT_EQ(fields.Name, "clip.mp4");
    // A file in the root folder.
    fields = InformationFieldsOf("File Name: /clip.mp4\r\n", {}, {});
    EXPECT_EQ(fields.Folder, "/");
    EXPECT_EQ(fields.Name, "clip.mp4");
}

TEST(InformationFields, CreationTime)
{
    // The process id in the name keeps parallel runs from sharing one file.
    const std::string path = ::testing::TempDir() + "tessaro_info_" + std::to_string(::getpid());
    std::ofstream(path) << "x";
    const std::string created = CreationTimeText(path);
    // The expected form is year-month-day, a comma, then hours:minutes:seconds.
    EXPECT_TRUE(std::regex_match(created, std::regex(R"(\d{4}-\d\d-\d\d,\d\d:\d\d:\d\d)"))) << created;
    ::unlink(path.c_str());
    // Once the file is gone there is no time, only an empty text.
    EXPECT_EQ(CreationTimeText(path), "");
    EXPECT_EQ(LocalDateTimeText(0).size(), 19u);
}

}  // namespace
}  // namespace tessaro
