// Three clips through the real window, engine, probe and catalogue: one
// profile each from three categories, a merge group of two of them, effects
// on one.
#include "support/window/BatchWindowFixture.h"

#include <cmath>

#include "media/probe/AVProbe.h"
#include "platform/ui/ModalResult.h"

namespace tessaro::test {
namespace {

struct TProbed {
    std::string videoCodec, audioCodec;
    int width = -1, height = -1;
    double seconds = -1;
};

// The probe names a stream's decoder with its long name: "aac(AAC ...)".
std::string DecoderName(const std::string& text) { return text.substr(0, text.find('(')); }

TProbed ProbeOutput(const std::string& path)
{
    TAVProbe probe;
    EXPECT_TRUE(probe.LoadAVLib(LibAVPath()));
    TProbed p;
    if (!probe.LoadFile(path)) {
        ADD_FAILURE() << path << ": " << probe.LastErrMsg();
        return p;
    }
    TFileStreamInfo file;
    probe.GetFileStreamInfo(file);
    p.seconds = file.Duration / 1e6;
    if (probe.VideoStreamCount() > 0) {
        TVideoStreamInfo video;
        probe.GetVideoStreamInfo(video);
        p.videoCodec = DecoderName(video.CodecName);
        p.width = video.Width;
        p.height = video.Height;
    }
    if (probe.AudioStreamCount() > 0) {
        TAudioStreamInfo audio;
        probe.GetAudioStreamInfo(audio);
        p.audioCodec = DecoderName(audio.CodecName);
    }
    return p;
}

TEST_F(BatchWindowTest, ThreeClipsWithAMergeGroupAndEffectsConvertEndToEnd)
{
    AddFiles({"mpeg4_mp3.avi", "mpeg2_mp2.mpg", "audio.wav"});
    ApplyProfileTo(Task(0), "PlayBook MPEG-4 Video (*.mp4)");  // a device category
    ApplyProfileTo(Task(2), "MP3 Audio (*.mp3)");              // common audio
    TTree& effects = Task(0);
    effects.HasEffect = effects.EffectWholeFrame = true;
    effects.Brightness = 40;
    effects.OldFilm = 5;
    TTaskNode* group = MakeMergeGroup("Holiday", {0, 1}, "MPEG-4 MP4 Video (*.mp4)");  // common video
    const int64_t groupDuration = group->Data.Duration;
    Root(1)->SetCheckedQuietly(false);  // only inside the group
    Form_Preferences->ComboBox1->setCurrentIndex(1);  // Exit: closes the window when done

    StartBatch();
    form->Timer_close->stop();
    EXPECT_EQ(Form_Convert->Button_SP->text(), "Finish");
    EXPECT_TRUE(script->Messages().empty());

    const TTree& a = Task(0);
    EXPECT_EQ(a.State, "Done");
    EXPECT_EQ(group->Data.State, "Done");
    EXPECT_EQ(Task(2).State, "Done");
    // The hook ran on the conversion thread: the whole-frame region is the source frame.
    EXPECT_EQ(a.EffectRight, 320);
    EXPECT_EQ(a.EffectBottom, 240);

    const TProbed clip = ProbeOutput(OutputFolder() + "mpeg4_mp3_(new).mp4");
    EXPECT_EQ(clip.videoCodec, "mpeg4");
    EXPECT_EQ(clip.audioCodec, "aac");
    EXPECT_EQ(clip.width, a.Width);
    EXPECT_EQ(clip.height, a.Height);
    EXPECT_NEAR(clip.seconds, a.Duration / 1e6, 0.25);

    const TProbed song = ProbeOutput(OutputFolder() + "audio_(new).mp3");
    EXPECT_EQ(song.videoCodec, "");
    EXPECT_EQ(song.audioCodec.substr(0, 3), "mp3");  // "mp3float"
    EXPECT_NEAR(song.seconds, Task(2).Duration / 1e6, 0.25);

    const TProbed joined = ProbeOutput(OutputFolder() + "Holiday_(new).mp4");
    EXPECT_EQ(joined.videoCodec, "mpeg4");
    EXPECT_EQ(joined.audioCodec, "aac");
    EXPECT_EQ(joined.width, group->Data.Width);
    EXPECT_EQ(joined.height, group->Data.Height);
    EXPECT_NEAR(joined.seconds, groupDuration / 1e6, 0.3);

    EXPECT_TRUE(std::filesystem::is_empty(Folder() + "Merge"));
}

// A clip whose streams open but decode to nothing fails with the notice: it
// is not "Done" and leaves no output, and the next task converts.
TEST_F(BatchWindowTest, AClipThatDecodesToNothingFailsWithTheNoticeAndIsNotDone)
{
    AddFiles({"zeroed.avi", "mpeg4_mp3.avi"});
    ASSERT_EQ(form->Tree1->RootCount(), 2);
    ApplyProfileTo(Task(0), "MPEG-4 MP4 Video (*.mp4)");
    ApplyProfileTo(Task(1), "MPEG-4 MP4 Video (*.mp4)");
    Form_Preferences->ComboBox1->setCurrentIndex(1);  // Exit: closes the window when done
    // The notice names the file and why.
    script->ExpectMessage("Current file can not be conversion! Please modify its profile settings.\n" +
                          MediaPath("zeroed.avi") + ": none of the file's video could be decoded.");
    StartBatch();
    form->Timer_close->stop();
    EXPECT_EQ(Form_Convert->Button_SP->text(), "Finish");
    EXPECT_NE(Task(0).State, "Done");
    EXPECT_EQ(Task(1).State, "Done");
    EXPECT_FALSE(std::filesystem::exists(OutputFolder() + "zeroed_(new).mp4"));
    EXPECT_TRUE(std::filesystem::exists(OutputFolder() + "mpeg4_mp3_(new).mp4"));
}

}  // namespace
}  // namespace tessaro::test
