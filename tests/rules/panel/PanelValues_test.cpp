/*
 * Tests the conversion between profile or task values and the texts in the panel's combo boxes.
 * Profile lists split into items, and numbers become item texts. A parameterized table reads item
 * texts back into a task that starts from known values, so a refused text shows as an unchanged
 * field. Further tests cover the estimated size, copying a profile into a task that fits it, and
 * the "Default" entry that stands in for an empty encoder list.
 */
#include <gtest/gtest.h>

#include "rules/panel/PanelValues.h"

namespace tessaro {
namespace {

// Items split at commas, except inside quotes, and leading blanks and tabs are trimmed. A trailing
// comma yields an empty last item, while an empty list yields no items at all.
TEST(PanelValuesTest, SplitsProfileLists)
{
    using L = std::vector<std::string>;
    EXPECT_EQ(SplitProfileList(""), L{});
    EXPECT_EQ(SplitProfileList("320*240,640*480"), (L{"320*240", "640*480"}));
    EXPECT_EQ(SplitProfileList("128 kbps, 64 kbps"), (L{"128 kbps", "64 kbps"}));
    EXPECT_EQ(SplitProfileList("\"a,b\",c"), (L{"a,b", "c"}));
    EXPECT_EQ(SplitProfileList("a,"), (L{"a", ""}));
    EXPECT_EQ(SplitProfileList("\t x"), (L{"x"}));
}

// Video kbps is truncated, so 768999 reads 768, while audio keeps a decimal: 12200 reads 12.2.
// Channels 1, 2 and 6 get names, and any other count such as 4 is just its number; the dialog's
// variant names none.
TEST(PanelValuesTest, SelectionTexts)
{
    EXPECT_EQ(SizeItemText(320, 240), "320*240");
    EXPECT_EQ(VideoBitrateItemText(768999), "768 kbps");
    EXPECT_EQ(FrameRateItemText(29.97), "29.97 fps");
    EXPECT_EQ(FrameRateItemText(25), "25 fps");
    EXPECT_EQ(AudioBitrateItemText(128000), "128 kbps");
    EXPECT_EQ(AudioBitrateItemText(12200), "12.2 kbps");
    EXPECT_EQ(SampleRateItemText(44100), "44100 Hz");
    EXPECT_EQ(ChannelsItemText(1), "1 Channel Mono");
    EXPECT_EQ(ChannelsItemText(2), "2 Channels Stereo");
    EXPECT_EQ(ChannelsItemText(6), "6 Channels");
    EXPECT_EQ(ChannelsItemText(4), "4");
    EXPECT_EQ(DialogChannelsItemText(6), "6");
}

// One combo text read into a task that starts from known values.
struct ReadCase {
    const char* name;
    // The reader under test, which writes the parsed text into the task.
    void (*read)(TTree&, const std::string&);
    const char* text;
    // Runs the assertions on the task after the read.
    void (*check)(const TTree&);
};

// Each field has a known starting value, so a text a reader refuses shows up as that value
// unchanged; "44.1 kHz" keeps 44100 for this reason.
TTree Start()
{
    TTree t;
    t.SourceWidth = 1280;
    t.SourceHeight = 720;
    t.Width = 320;
    t.Height = 240;
    t.VideoBitrate = 768000;
    t.AudioBitrate = 128000;
    t.FrameRate = 25;
    t.SampleRate = 44100;
    t.Channels = 2;
    t.Norm = 1;
    t.Volume = 100;
    return t;
}

class PanelReadTest : public ::testing::TestWithParam<ReadCase> {};

// Every case starts from a fresh Start(), so no case sees another's changes.
TEST_P(PanelReadTest, ReadsTheTextIntoTheTask)
{
    TTree t = Start();
    GetParam().read(t, GetParam().text);
    GetParam().check(t);
}

// The case names become test names and so must be unique identifiers. "Keep Original" takes the
// source size, 1280 x 720. "x*480" changes only the height. "12,2" reads a comma as the decimal
// point. "30f" reads its leading number. "Keep original volume" sets -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelReadTest,
    ::testing::Values(
        ReadCase{"KeepOriginal", ReadSizeText, "Keep Original",
                 [](const TTree& t) { EXPECT_EQ(t.Width, 1280); EXPECT_EQ(t.Height, 720); }},
        ReadCase{"Size", ReadSizeText, "640*480", [](const TTree& t) { EXPECT_EQ(t.Width, 640); EXPECT_EQ(t.Height, 480); }},
        ReadCase{"SizeHalfBad", ReadSizeText, "x*480", [](const TTree& t) { EXPECT_EQ(t.Width, 320); EXPECT_EQ(t.Height, 480); }},
        ReadCase{"VideoKbps", ReadVideoBitrateText, "1500 kbps", [](const TTree& t) { EXPECT_EQ(t.VideoBitrate, 1500000); }},
        ReadCase{"VideoNotANumber", ReadVideoBitrateText, "Auto", [](const TTree& t) { EXPECT_EQ(t.VideoBitrate, 768000); }},
        ReadCase{"Audio12_2", ReadAudioBitrateText, "12.2 kbps", [](const TTree& t) { EXPECT_EQ(t.AudioBitrate, 12200); }},
        ReadCase{"Audio12Comma2", ReadAudioBitrateText, "12,2 kbps", [](const TTree& t) { EXPECT_EQ(t.AudioBitrate, 12200); }},
        ReadCase{"Audio128", ReadAudioBitrateText, "128 kbps", [](const TTree& t) { EXPECT_EQ(t.AudioBitrate, 128000); }},
        ReadCase{"AudioBad", ReadAudioBitrateText, "high", [](const TTree& t) { EXPECT_EQ(t.AudioBitrate, 128000); }},
        ReadCase{"Fps23_976", ReadFrameRateText, "23.976 fps", [](const TTree& t) { EXPECT_DOUBLE_EQ(t.FrameRate, 23.976); }},
        ReadCase{"FpsLetterAfter", ReadFrameRateText, "30f", [](const TTree& t) { EXPECT_DOUBLE_EQ(t.FrameRate, 30); }},
        ReadCase{"FpsEmpty", ReadFrameRateText, "", [](const TTree& t) { EXPECT_DOUBLE_EQ(t.FrameRate, 25); }},
        ReadCase{"SampleRate", ReadSampleRateText, "22050 Hz", [](const TTree& t) { EXPECT_EQ(t.SampleRate, 22050); }},
        ReadCase{"SampleRateNotInteger", ReadSampleRateText, "44.1 kHz", [](const TTree& t) { EXPECT_EQ(t.SampleRate, 44100); }},
        ReadCase{"SixChannels", ReadChannelsText, "6 Channels", [](const TTree& t) { EXPECT_EQ(t.Channels, 6); }},
        // The whole leading number, not its first digit.
        ReadCase{"TwelveChannels", ReadChannelsText, "12 Channels", [](const TTree& t) { EXPECT_EQ(t.Channels, 12); }},
        ReadCase{"Mono", ReadChannelsText, "1 Channel Mono", [](const TTree& t) { EXPECT_EQ(t.Channels, 1); }},
        ReadCase{"ChannelsBad", ReadChannelsText, "Stereo", [](const TTree& t) { EXPECT_EQ(t.Channels, 2); }},
        ReadCase{"Norm", ReadNormText, "2", [](const TTree& t) { EXPECT_EQ(t.Norm, 2); }},
        ReadCase{"NormEmpty", ReadNormText, "", [](const TTree& t) { EXPECT_EQ(t.Norm, 1); }},
        ReadCase{"Volume", ReadVolumeText, "200", [](const TTree& t) { EXPECT_EQ(t.Volume, 200); }},
        ReadCase{"KeepVolume", ReadVolumeText, "Keep original volume", [](const TTree& t) { EXPECT_EQ(t.Volume, -1); }}),
    [](const auto& info) { return info.param.name; });

TEST(PanelValuesTest, EstimatedSize)
{
    // Ten minutes at 128000 + 768000 bit/s.
    EXPECT_EQ(EstimatedSizeText(600000000, 128000, 768000), "67.20 MB");
    EXPECT_EQ(EstimatedSizeText(0, 128000, 768000), "0.00 MB");
    // An unknown duration has no estimate (it never reads "-0.00 MB").
    EXPECT_EQ(EstimatedSizeText(-1, 128000, 768000), "---");
}

// A profile with Width 0 fits a task without video, but a 320-wide profile needs HasVideo. Copying
// sets the index, name, extension and size, works out the estimate from the task's duration, and
// sets the state to "Ready".
TEST(PanelValuesTest, CopiesAProfileIntoATaskThatFitsIt)
{
    TFormat video;
    video.Name = "Video";
    video.FormatTag = "mp4";
    video.Extension = ".mp4";
    video.Width = 320;
    video.Height = 240;
    video.VideoBitrate = 768000;
    video.AudioBitrate = 128000;
    TFormat audio;
    audio.Width = 0;
    TTree audioTask;
    audioTask.Duration = 600000000;
    audioTask.AspectRatio = "16:9";
    audioTask.Volume = 50;
    EXPECT_FALSE(ProfileFitsTask(video, audioTask));
    EXPECT_TRUE(ProfileFitsTask(audio, audioTask));
    TTree videoTask = audioTask;
    videoTask.HasVideo = true;
    ASSERT_TRUE(ProfileFitsTask(video, videoTask));
    CopyProfileIntoTask(videoTask, 3, video);
    EXPECT_EQ(videoTask.ProfileIndex, 3);
    EXPECT_EQ(videoTask.ProfileName, "Video");
    EXPECT_EQ(videoTask.Extension, ".mp4");
    EXPECT_EQ(videoTask.Width, 320);
    EXPECT_EQ(videoTask.EstimatedSize, "67.20 MB");
    EXPECT_EQ(videoTask.State, "Ready");
    // Aspect ratio and volume are the user's, not the profile's.
    EXPECT_EQ(videoTask.AspectRatio, "16:9");
    EXPECT_EQ(videoTask.Volume, 50);
}

// ComboItems turns an empty video encoder list into {"Default"} and writes "Default" back into the
// profile. Likewise, SelectedText on a default task reports "Default" and stores it in
// AudioEncoder.
TEST(PanelValuesTest, AnEmptyEncoderListOffersDefault)
{
    TFormat p;
    p.VideoEnclist = "";
    p.AudioEnclist = "aac,libmp3lame";
    for (const TProfileComboEntry& entry : ProfileCombos()) {
        if (entry.Combo == TProfileCombo::Video_Encoder)
            EXPECT_EQ(ComboItems(entry, p), std::vector<std::string>{"Default"});
        if (entry.Combo == TProfileCombo::Audio_Encoder)
            EXPECT_EQ(ComboItems(entry, p), (std::vector<std::string>{"aac", "libmp3lame"}));
    }
    EXPECT_EQ(p.VideoEnclist, "Default");
    TTree t;
    for (const TProfileComboEntry& entry : ProfileCombos())
        if (entry.Combo == TProfileCombo::Audio_Encoder)
            EXPECT_EQ(entry.SelectedText(t), "Default");
    EXPECT_EQ(t.AudioEncoder, "Default");
}

}  // namespace
}  // namespace tessaro
