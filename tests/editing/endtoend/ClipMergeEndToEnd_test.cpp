// The clip and merge dialogs' results converted by the batch: a task trimmed
// in the clip dialog, and a merge group made in the merge dialog.
#include <cstdlib>

#include "editing/clip/ClipDialog.h"
#include "editing/merge/MergeDialog.h"
#include "media/probe/AVProbe.h"
#include "platform/ui/ModalResult.h"
#include "support/window/BatchWindowFixture.h"

namespace tessaro::test {
namespace {

class ClipMergeEndToEnd : public BatchWindowTest {
protected:
    void SetUp() override
    {
        BatchWindowTest::SetUp();
        // Stops here if the base set-up failed fatally, before touching the preferences form.
        if (HasFatalFailure())
            return;
        // Exit after the batch: the progress window closes when done.
        Form_Preferences->ComboBox1->setCurrentIndex(1);
    }
};

// Loads the libav libraries from LibAVPath, then opens the file; ok is false if either step fails,
// and the failure is recorded as a non-fatal expectation with the probe's message, so callers test
// ok before using probe.
struct TOpened {
    TAVProbe probe;
    bool ok = false;
    explicit TOpened(const std::string& path)
    {
        ok = probe.LoadAVLib(LibAVPath()) && probe.LoadFile(path);
        EXPECT_TRUE(ok) << path << ": " << probe.LastErrMsg();
    }
};

// The first picture at or after Time (microseconds from the stream's start).
TBitmap PictureAt(const std::string& path, int64_t time)
{
    TOpened f(path);
    TBitmap picture;
    if (!f.ok)
        return picture;
    // Decodes in order and keeps the first picture stamped no earlier than 20 ms before the asked
    // time, so a frame just before it still counts; the bitmap stays empty if the file cannot open
    // or no picture qualifies.
    while (f.probe.DecodeNextFrame())
        if (f.probe.PictureTime() >= time - 20000) {
            f.probe.AssignPictureTo(picture);
            break;
        }
    return picture;
}

double MeanDifference(const TBitmap& a, const TBitmap& b)
{
    // Mean absolute difference per byte; mismatched sizes or an empty picture give 1e9, so any
    // comparison with a small bound fails.
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.SizeInBytes() == 0)
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.SizeInBytes(); ++i)
        sum += std::abs(int(a.Bits()[i]) - int(b.Bits()[i]));
    return sum / a.SizeInBytes();
}

TEST_F(ClipMergeEndToEnd, ATaskTrimmedToTwoToFiveSecondsConvertsToThreeSeconds)
{
    AddFiles({"long_6s.mp4"});
    TTree& task = Task(0);
    ApplyProfileTo(task, "MPEG-4 MP4 Video (*.mp4)");
    task.Width = 320;
    task.Height = 240;
    // Runs inside the clip dialog once it opens: sets the end to 5 s and the start to 2 s, each
    // taken by its button, then closes with mrOk.
    script->OnModal("Form_clip", [](TForm& f) {
        auto& d = static_cast<TForm_clip&>(f);
        d.Edit2->setText("00:00:05.000");
        d.bsSkinButton2Click(d.bsSkinButton2);
        d.Edit1->setText("00:00:02.000");
        d.bsSkinButton1Click(d.bsSkinButton1);
        return mrOk;
    });
    form->button_clipClick(form->button_clip);
    ASSERT_TRUE(task.HasClip);
    // Clip times are in microseconds: 2000000 is 2 s.
    ASSERT_EQ(task.ClipStart, 2000000);
    ASSERT_EQ(task.ClipEnd, 5000000);

    StartBatch();
    form->Timer_close->stop();
    EXPECT_TRUE(script->Messages().empty());
    EXPECT_EQ(task.State, "Done");

    // The output is named after the source with _(new) added, in the output folder.
    const std::string output = OutputFolder() + "long_6s_(new).mp4";
    {
        TOpened out(output);
        ASSERT_TRUE(out.ok);
        TFileStreamInfo file;
        out.probe.GetFileStreamInfo(file);
        // 5 s − 2 s = 3 s, allowed 0.15 s either way.
        EXPECT_NEAR(file.Duration / 1e6, 3.0, 0.15);
    }
    // The first picture is the source's at 2 s, not its first one.
    const TBitmap first = PictureAt(output, 0);
    // The output's first picture must be close to the source's picture at 2 s, under 12 per byte,
    // and at most half as far from it as from the pictures at 0 s and 3 s.
    const double at2 = MeanDifference(first, PictureAt(MediaPath("long_6s.mp4"), 2000000));
    const double at0 = MeanDifference(first, PictureAt(MediaPath("long_6s.mp4"), 0));
    const double at3 = MeanDifference(first, PictureAt(MediaPath("long_6s.mp4"), 3000000));
    EXPECT_LT(at2, 12.0);
    EXPECT_LT(at2 * 2, at0);
    EXPECT_LT(at2 * 2, at3);
}

TEST_F(ClipMergeEndToEnd, AGroupOfThreeClipsOfDifferentSizesAndRatesConvertsToOneOutputLastingTheSum)
{
    AddFiles({"mpeg4_mp3.avi", "mpeg2_mp2.mpg", "odd_321x241.mp4"});
    // The group must last exactly the three tasks' sum before converting; the output and its audio
    // are allowed 0.3 s either way.
    const int64_t sum = Task(0).Duration + Task(1).Duration + Task(2).Duration;
    script->OnModal("Form_Merge", [](TForm& f) {
        auto& d = static_cast<TForm_Merge&>(f);
        // Selects every listed task, lets the list's click handler see the selection, then merges.
        for (int i = 0; i < d.ListBox1->count(); ++i)
            d.ListBox1->item(i)->setSelected(true);
        d.ListBox1ListBoxClick(d.ListBox1);
        d.button_mergeClick(d.button_merge);
        return mrOk;
    });
    form->button_mergeClick(form->button_merge);
    // The three tasks are now one root entry, the merge group.
    ASSERT_EQ(form->Tree1->RootCount(), 1);
    TTree& group = Task(0);
    ASSERT_TRUE(group.IsMergeGroup);
    ASSERT_EQ(group.Duration, sum);
    ApplyProfileTo(group, "MPEG-4 MP4 Video (*.mp4)");

    StartBatch();
    form->Timer_close->stop();
    EXPECT_TRUE(script->Messages().empty());
    EXPECT_EQ(group.State, "Done");

    TOpened out(OutputFolder() + "Merged Item 1_(new).mp4");
    ASSERT_TRUE(out.ok);
    TFileStreamInfo file;
    out.probe.GetFileStreamInfo(file);
    EXPECT_NEAR(file.Duration / 1e6, sum / 1e6, 0.3);
    ASSERT_GT(out.probe.AudioStreamCount(), 0);
    ASSERT_GT(out.probe.VideoStreamCount(), 0);
    // Sound throughout: the audio stream lasts as long as the pictures.
    TAudioStreamInfo audio;
    out.probe.GetAudioStreamInfo(audio);
    EXPECT_NEAR(audio.DurationUS / 1e6, sum / 1e6, 0.3);
    // No files remain in the Merge folder after the batch.
    EXPECT_TRUE(std::filesystem::is_empty(Folder() + "Merge"));
}

}  // namespace
}  // namespace tessaro::test
