// Three clips through the real window, engine, probe and catalogue: one
// profile each from three categories, a merge group of two of them, effects
// on one.
#include "support/window/BatchWindowFixture.h"

#include <QAction>
#include <QMenu>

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

// A profile's item in the profile menu: category caption, profile caption.
QAction* ProfileItem(TForm1& form, const QString& category, const QString& profile)
{
    for (QAction* c : form.PROMenu->actions())
        if (c->text() == category && c->menu())
            for (QAction* p : c->menu()->actions())
                if (p->text() == profile)
                    return p;
    ADD_FAILURE() << "no item " << profile.toStdString();
    return nullptr;
}

// A cover picture (M4A's "covr", MP3's APIC) makes no video: such a file is
// a sound file in the list, for the profiles and in the batch, as a plain
// MP3 is.
TEST_F(BatchWindowTest, SoundFilesWithACoverAreSoundFilesInTheListAndTheBatch)
{
    AddFiles({"cover_art.m4a", "cover_art.mp3", "audio.mp3"});
    ASSERT_EQ(form->Tree1->RootCount(), 3);
    ASSERT_GT(Profiles[DefaultProfile].Width, 0) << "the shipped default is a video profile";
    // A video profile, the default or one picked, leaves them without a profile.
    form->Tree1->selectAll();
    QAction* video = ProfileItem(*form, "Common Video", "H.264 MP4 Video (*.mp4)");
    ASSERT_NE(video, nullptr);
    video->trigger();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(Task(i).Caption);
        EXPECT_FALSE(Task(i).HasVideo);
        EXPECT_TRUE(Task(i).HasAudio);
        EXPECT_EQ(Task(i).SourceWidth, -1);
        EXPECT_EQ(Task(i).ProfileIndex, -1);
        EXPECT_EQ(Task(i).State, "---");
    }
    form->Tree1->SelectOnly(Root(0));
    EXPECT_FALSE(form->button_effect->isEnabled());
    EXPECT_FALSE(form->Button_Crop->isEnabled());

    // Under audio profiles the covered ones convert into their sound.
    form->Tree1->SelectOnly(Root(0));
    ProfileItem(*form, "Common Audio", "MP3 Audio (*.mp3)")->trigger();
    form->Tree1->SelectOnly(Root(1));
    ProfileItem(*form, "Common Audio", "M4A Audio (*.m4a)")->trigger();
    EXPECT_EQ(Task(0).State, "Ready");
    EXPECT_EQ(Task(1).State, "Ready");
    Form_Preferences->ComboBox1->setCurrentIndex(1);  // Exit: closes the window when done
    StartBatch();
    form->Timer_close->stop();
    EXPECT_TRUE(script->Messages().empty());
    EXPECT_EQ(Task(0).State, "Done");
    EXPECT_EQ(Task(1).State, "Done");
    EXPECT_EQ(Task(2).State, "---");  // the plain MP3 under the video profile is skipped
    const struct {
        std::string output, codec;
        int task;
    } outputs[] = {{"cover_art_(new).mp3", "mp3", 0}, {"cover_art_(new).m4a", "aac", 1}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.output);
        const TProbed song = ProbeOutput(OutputFolder() + o.output);
        EXPECT_EQ(song.videoCodec, "");
        EXPECT_EQ(song.audioCodec.substr(0, 3), o.codec);
        EXPECT_NEAR(song.seconds, Task(o.task).Duration / 1e6, 0.25);
    }
    EXPECT_FALSE(std::filesystem::exists(OutputFolder() + "audio_(new).mp4"));
}

}  // namespace
}  // namespace tessaro::test
