/*
 * Tests of the converter's task bookkeeping: construction defaults, the progress interval floor,
 * per-task file limits, storing input and output option records, removing tasks, and preview
 * flags. Tests that need opened files swap each task's TranscodeBody for a lambda that only
 * inspects the job, so nothing is transcoded. The ConverterTest fixture supplies the converter, a
 * scratch folder and bound libraries.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ConverterTestAccess.h"
#include "ConverterTestSupport.h"
#include "engine/codec/CodecTexts.h"

namespace tessaro {
namespace {

using test::ConverterTest;
using test::MediaPath;
using test::MessageOf;

TEST_F(ConverterTest, PropertiesAndStateAfterConstruction)
{
    EXPECT_FALSE(converter->Preview());
    EXPECT_FALSE(converter->PreviewBitmap());
    EXPECT_EQ(converter->ProgressInterval(), 500);
    EXPECT_EQ(converter->ThreadPriority(), TThreadPriority::tpNormal);
    EXPECT_TRUE(converter->TriggerEventInMainThread());
    EXPECT_EQ(converter->MaxFiles, 20);
    EXPECT_EQ(converter->Verbose, 1);
    EXPECT_EQ(converter->Tag, -1);
    // NextTaskIndex and Working are not public, so TConverterTestAccess reads them; -1 means no
    // batch has started.
    EXPECT_EQ(TConverterTestAccess::NextTaskIndex(*converter), -1);
    EXPECT_FALSE(TConverterTestAccess::Working(*converter));
    EXPECT_TRUE(converter->AVLibLoaded());
}

TEST_F(ConverterTest, ProgressIntervalHasAFloorOf100)
{
    // Each pair is {value set, value read back}: 50 and -5 are raised to 100, while 100, 101 and
    // 500 are kept as they are.
    const std::pair<int, int> cases[] = {{50, 100}, {100, 100}, {101, 101}, {-5, 100}, {500, 500}};
    for (auto [set, read] : cases) {
        converter->SetProgressInterval(set);
        EXPECT_EQ(converter->ProgressInterval(), read) << set;
    }
}

TEST_F(ConverterTest, TwentyFirstOutputAndInputRefused)
{
    // AddTask opens the first input, so that input already counts toward the input limit of 20.
    int index = converter->AddTask(MediaPath("audio.wav"), nullptr);
    ASSERT_EQ(index, 0) << converter->LastErrMsg;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(converter->SetOutputFile(index, scratch + "/o" + std::to_string(i) + ".wav", nullptr))
            << i << ": " << converter->LastErrMsg;
    EXPECT_FALSE(converter->SetOutputFile(index, scratch + "/o20.wav", nullptr));
    EXPECT_EQ(converter->LastErrMsg, "max output files 20 reached");

    // The loop starts at 1 because the task already holds one input, so 19 more bring it to the
    // limit of 20.
    for (int i = 1; i < 20; ++i)
        ASSERT_TRUE(converter->AddInputFile(index, MediaPath("audio.wav"), nullptr)) << i << converter->LastErrMsg;
    EXPECT_FALSE(converter->AddInputFile(index, MediaPath("audio.wav"), nullptr));
    EXPECT_EQ(converter->LastErrMsg, "max input files 20 reached");
    EXPECT_EQ(converter->Tasks.Items(index)->InputFileCount(), 20);
}

TEST_F(ConverterTest, BadFrameRateFailsAndResetsTheSlot)
{
    int index = converter->AddTask(MediaPath("mpeg4_mp3.avi"), nullptr);
    ASSERT_EQ(index, 0) << converter->LastErrMsg;
    TOutputOptions o;
    o.FrameRate = "fast";
    o.Tag = 42;
    // The frame rate "fast" cannot be parsed, so the output slot is reset: its Tag reads 0, not
    // 42, and no output is counted.
    EXPECT_FALSE(converter->SetOutputFile(index, scratch + "/bad.avi", &o));
    EXPECT_EQ(converter->LastErrMsg, "Incorrect frame rate");
    TOutputOptions stored;
    converter->GetOutputOptions(index, 0, stored);
    EXPECT_EQ(stored.Tag, 0);
    EXPECT_EQ(converter->Tasks.Items(index)->OutputFileCount(), 0);
    EXPECT_EQ(converter->TasksCount(), 1);  // the caller removes a failed task
}

TEST_F(ConverterTest, OutputRecordStoredAndReadBack)
{
    int index = converter->AddTask(MediaPath("mpeg4_mp3.avi"), nullptr);
    ASSERT_EQ(index, 0);
    TOutputOptions o;
    o.Tag = 1234;
    o.FrameSize = "176x144";
    o.ExtOptions = "s=320x240";
    const std::string name = scratch + "/stored.avi";
    ASSERT_TRUE(converter->SetOutputFile(index, name, &o)) << converter->LastErrMsg;
    EXPECT_EQ(o.FileName, name);  // the caller's record is filled in
    TOutputOptions stored;
    converter->GetOutputOptions(index, 0, stored);
    EXPECT_EQ(stored.Tag, 1234);
    EXPECT_EQ(stored.FileName, name);
    // FrameWidth comes from FrameSize "176x144"; the "s=320x240" entry in ExtOptions does not
    // change it.
    EXPECT_EQ(converter->Tasks.Items(index)->FrameWidth, 176);
    // An output index with no output yet reads as defaults.
    converter->GetOutputOptions(index, 5, stored);
    EXPECT_EQ(stored.Tag, 0);
    // Only task 0 exists, so task index 3 throws EListError instead of returning defaults.
    EXPECT_THROW(converter->GetOutputOptions(3, 0, stored), EListError);
}

// Runs the batch with a body that only looks at the files each task opened
// when it started.
void RunLookingAtOpenedFiles(TFFConverter& converter, const std::function<void(TCustomFFmpeg&)>& look)
{
    // Every task gets the body, so no task in the batch runs a real transcode.
    for (int i = 0; i < converter.TasksCount(); ++i)
        converter.Tasks.Items(i)->TranscodeBody = [look](TCustomFFmpeg& job) { look(job); };
    converter.StartTask(0);
}

TEST_F(ConverterTest, RecordTimestampBecomesCreationTime)
{
    ASSERT_EQ(converter->AddTask(MediaPath("mpeg4_mp3.avi"), nullptr), 0);
    TOutputOptions o;
    o.Metadata.Timestamp = 40179.5;  // 2010-01-01 12:00 local time
    o.Metadata.Author = "Somebody";
    // In POSIX TZ syntax "UTC-8" is eight hours east of UTC, so the local 12:00 of the record
    // becomes 04:00Z. TZ stays set through SetOutputFile and the run, so whichever step converts
    // the timestamp sees it.
    setenv("TZ", "UTC-8", 1);
    bool ok = converter->SetOutputFile(0, scratch + "/stamped.mp4", &o);
    std::string stamp, artist;
    RunLookingAtOpenedFiles(*converter, [&](TCustomFFmpeg& job) {
        AVFormatContext* oc = job.OutputFiles.back()->Context.get();
        stamp = GetMetadataValue(oc->metadata, "creation_time", "");
        artist = GetMetadataValue(oc->metadata, "artist", "");
    });
    unsetenv("TZ");
    // tzset drops the cached UTC-8 zone, so later tests in the process use the restored zone.
    tzset();
    // The check of ok waits until TZ is restored, so a failed assertion cannot leave the zone
    // changed.
    ASSERT_TRUE(ok) << converter->LastErrMsg;
    EXPECT_EQ(stamp, "2010-01-01T04:00:00.000000Z");
    EXPECT_EQ(artist, "Somebody");
}

TEST_F(ConverterTest, NewStreamLinesComeAfterTheOutputExists)
{
    int index = converter->AddTask(MediaPath("mpeg4_mp3.avi"), nullptr);
    ASSERT_EQ(index, 0);
    TOutputOptions o;
    // newaudio adds a stream to an output that already exists, which is why the count is taken
    // from the opened output file.
    o.ExtOptions = "newaudio=1";
    ASSERT_TRUE(converter->SetOutputFile(index, scratch + "/two_audio.avi", &o)) << converter->LastErrMsg;
    int audio = 0;
    RunLookingAtOpenedFiles(*converter, [&](TCustomFFmpeg& job) {
        const AVFormatContext* oc = job.OutputFiles.back()->Context.get();
        for (unsigned i = 0; i < oc->nb_streams; ++i)
            audio += oc->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    });
    // The expected two audio streams are the one copied from the source's audio plus the one
    // newaudio adds.
    EXPECT_EQ(audio, 2);
}

TEST_F(ConverterTest, AddTaskWithOptions)
{
    TInputOptions in;
    in.ExtOptions = "newaudio=1";  // never applied to an input
    int index = converter->AddTask(MediaPath("mpeg4_mp3.avi"), &in);
    ASSERT_EQ(index, 0) << converter->LastErrMsg;
    // AddTask writes the opened path back into the caller's record.
    EXPECT_EQ(in.FileName, MediaPath("mpeg4_mp3.avi"));

    TInputOptions other;
    // A FileName already set in the record is stored unchanged, while the task still opens the
    // path passed to AddTask.
    other.FileName = "recorded-name.avi";
    index = converter->AddTask(MediaPath("audio.wav"), &other);
    ASSERT_EQ(index, 1) << converter->LastErrMsg;
    auto* task = converter->Tasks.Items(1);
    EXPECT_EQ(task->StoredInputOptions(0).FileName, "recorded-name.avi");
    EXPECT_EQ(task->InputFiles[0]->FileName, MediaPath("audio.wav"));
    // Every input has its probe attached to the task's demuxer.
    EXPECT_EQ(task->InputProbe(0).FormatContext(), task->InputFiles[0]->Context.get());
    // The probe reads the task's own demuxer context and does not free it.
    EXPECT_FALSE(task->InputProbe(0).OwnsContext());
    EXPECT_EQ(task->InputProbe(0).AudioStreamCount(), 1);
    // The same when the task opens its files to run.
    ASSERT_TRUE(converter->SetOutputFile(1, scratch + "/probed.wav", nullptr)) << converter->LastErrMsg;
    int audioStreams = -1;
    bool attached = false;
    task->TranscodeBody = [&](TCustomFFmpeg& job) {
        // The cast to TFFmpeg reaches InputProbe, which the test reads from the job that was
        // opened to run.
        auto& opened = static_cast<TFFmpeg&>(job);
        attached = opened.InputProbe(0).FormatContext() == opened.InputFiles[0]->Context.get();
        audioStreams = opened.InputProbe(0).AudioStreamCount();
    };
    // Removing task 0 moves the audio task down to index 0, so it is the one StartTask(0) runs.
    converter->RemoveTask(0);
    converter->StartTask(0);
    EXPECT_TRUE(attached);
    EXPECT_EQ(audioStreams, 1);

}

TEST_F(ConverterTest, AnInputWithoutOptionsStoresNoRecord)
{
    ASSERT_EQ(converter->AddTask(MediaPath("audio.wav"), nullptr), 0);
    EXPECT_FALSE(converter->Tasks.Items(0)->HasStoredInputOptions(0));
    // Index 1 has no input at all, and it also reports no stored record.
    EXPECT_FALSE(converter->Tasks.Items(0)->HasStoredInputOptions(1));
}

TEST_F(ConverterTest, FailedAddTaskLeavesNoTask)
{
    // A file that cannot be opened makes AddTask return -1 with a message set.
    EXPECT_EQ(converter->AddTask(MediaPath("garbage.avi"), nullptr), -1);
    EXPECT_FALSE(converter->LastErrMsg.empty());
    TInputOptions in;
    in.ExtOptions = "threads=2";
    // An input option the task refuses also fails AddTask, and neither failure leaves a task
    // behind.
    EXPECT_EQ(converter->AddTask(MediaPath("audio.wav"), &in), -1);
    EXPECT_EQ(converter->LastErrMsg, "TODO: option - threads");
    EXPECT_EQ(converter->TasksCount(), 0);
}

TEST_F(ConverterTest, FailedAddInputFileResetsItsSlot)
{
    int index = converter->AddTask(MediaPath("audio.wav"), nullptr);
    ASSERT_EQ(index, 0);
    TInputOptions in;
    in.ProgramID = 4;
    EXPECT_FALSE(converter->AddInputFile(index, MediaPath("empty.mp4"), &in));
    EXPECT_FALSE(converter->LastErrMsg.empty());
    // The failed second input resets slot 1 to default options, where ProgramID is -1, and the
    // first input is kept.
    EXPECT_EQ(converter->Tasks.Items(index)->StoredInputOptions(1).ProgramID, -1);
    EXPECT_EQ(converter->Tasks.Items(index)->InputFileCount(), 1);
    // Task index 7 does not exist, so AddInputFile throws EListError.
    EXPECT_THROW(converter->AddInputFile(7, MediaPath("audio.wav"), nullptr), EListError);
}

TEST_F(ConverterTest, RemoveTaskMovesLaterIndexesDown)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(converter->AddTask(MediaPath("audio.wav"), nullptr), i);
    auto* second = converter->Tasks.Items(1);
    auto* third = converter->Tasks.Items(2);
    // Removing index 0 moves every later task down by one.
    converter->RemoveTask(0);
    EXPECT_EQ(converter->TasksCount(), 2);
    EXPECT_EQ(converter->Tasks.IndexOf(second), 0);
    EXPECT_EQ(converter->Tasks.IndexOf(third), 1);
    // Only indexes 0 and 1 remain after the removal, so 2 is out of range.
    EXPECT_THROW(converter->RemoveTask(2), EListError);
}

TEST_F(ConverterTest, PreviewSettersReachExistingAndNewTasks)
{
    ASSERT_EQ(converter->AddTask(MediaPath("audio.wav"), nullptr), 0);
    // The setter updates tasks that already exist, not only tasks added later.
    converter->SetPreviewBitmap(true);
    EXPECT_EQ(converter->Tasks.Items(0)->PreviewFlagsLocked(), PreviewBitmapFlag);
    converter->SetPreview(true);
    ASSERT_EQ(converter->AddTask(MediaPath("audio.wav"), nullptr), 1);
    // A task added after both setters takes both flags.
    EXPECT_EQ(converter->Tasks.Items(1)->PreviewFlagsLocked(), PreviewBitmapFlag | PreviewWindowFlag);
    converter->SetPreviewBitmap(false);
    // Clearing the bitmap flag clears it on every existing task and leaves the window flag set.
    EXPECT_EQ(converter->Tasks.Items(0)->PreviewFlagsLocked(), PreviewWindowFlag);
    EXPECT_EQ(converter->Tasks.Items(1)->PreviewFlagsLocked(), PreviewWindowFlag);
}

TEST_F(ConverterTest, NewTasksTakeVerboseAndCapacity)
{
    converter->Verbose = 3;
    // The task reads MaxFiles when AddTask creates it, so its first input plus one more reaches
    // the limit of 2.
    converter->MaxFiles = 2;
    ASSERT_EQ(converter->AddTask(MediaPath("audio.wav"), nullptr), 0);
    EXPECT_EQ(converter->Tasks.Items(0)->Verbose, 3);
    ASSERT_TRUE(converter->AddInputFile(0, MediaPath("audio.wav"), nullptr));
    EXPECT_FALSE(converter->AddInputFile(0, MediaPath("audio.wav"), nullptr));
    EXPECT_EQ(converter->LastErrMsg, "max input files 2 reached");
}

TEST(ConverterLibraries, LoadAVLibOnTheBoundSetSucceeds)
{
    // The converter is built before the test binds the libraries.
    TFFConverter converter;
    // Loading a set that is bound already answers true at once.
    test::BindConverterLibraries();
    EXPECT_TRUE(converter.LoadAVLib(test::LibAVPath()));
    EXPECT_TRUE(converter.LastErrMsg.empty());
}

}  // namespace
}  // namespace tessaro
