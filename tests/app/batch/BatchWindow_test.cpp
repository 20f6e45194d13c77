#include "support/window/BatchWindowFixture.h"
#include "support/window/ProgramLook.h"
#include "DiskFillingWrite.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <QStyleFactory>

#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <fstream>

#include "app/batch/ProgressWindow.h"
#include "app/startup/SessionEndSignals.h"
#include "engine/io/UnicodeIO.h"
#include "editing/crop/CropDialog.h"
#include "editing/effect/EffectDialog.h"
#include "media/probe/AVProbe.h"
#include "media/converter/FFmpeg.h"
#include "media/sound/CompletionSound.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/ShellService.h"
#include "platform/ui/Skin.h"

namespace tessaro::test {
namespace {

constexpr const char* kFailureNotice = "Current file can not be conversion! Please modify its profile settings.";

std::string Text(const QWidget* w)
{
    if (auto* l = dynamic_cast<const QLabel*>(w))
        return l->text().toStdString();
    if (auto* b = dynamic_cast<const QAbstractButton*>(w))
        return b->text().toStdString();
    return {};
}
std::string GaugeText(const TSkinGauge* g) { return g->format().toStdString(); }

bool Finished(const TForm_Convert& w) { return Text(w.Button_SP) == "Finish"; }

// What the heap holds, mapped blocks included.
size_t HeapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The darkest grey in a row of a picture: where its text is.
int DarkestGrey(const QImage& image, const QRect& row)
{
    int darkest = 255;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// A clock the test moves by hand, in microseconds.
struct TTestClock {
    int64_t now_us = 0;
    std::function<int64_t()> Source()
    {
        return [this] { return now_us; };
    }
};

// The descriptors the process holds; -1 when none is left to look.
int OpenDescriptors()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    return count - 1;  // the listing's own
}

// The soft limit on descriptors, for the scope.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min<rlim_t>(limit, saved_.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

TEST_F(BatchWindowTest, TheClockCountsAndEstimatesAndAnimatesUntilTheFirstReport)
{
    TForm_Convert& w = *Form_Convert;
    w.Hooks.Converter = &form->Converter();
    w.PrepareBatch();
    w.Timer1Timer(w.Timer1);
    EXPECT_EQ(Text(w.Label5), "00:00:01");
    EXPECT_EQ(Text(w.Label7), "??:??:??");
    const char* dots[] = {"Converting.", "Converting..", "Converting...", "Converting", "Converting."};
    EXPECT_EQ(GaugeText(w.Gauge), dots[0]);
    for (int i = 1; i < 5; ++i) {
        w.Timer1Timer(w.Timer1);
        EXPECT_EQ(GaugeText(w.Gauge), dots[i]);
        EXPECT_EQ(GaugeText(w.Main_Gauge), dots[i]);
        EXPECT_EQ(w.Gauge->value(), i + 1);
    }
    // Overall 25 % after 60 s: 75 / 25 x 60 s remain.
    TForm_Convert::SetGauge(w.Main_Gauge, 25, "25 %");
    TForm_Convert::SetGauge(w.Gauge, 40, "40 %");
    w.ElapsedTime = 59000000;
    w.Timer1Timer(w.Timer1);
    EXPECT_EQ(Text(w.Label5), "00:01:00");
    EXPECT_EQ(Text(w.Label7), "00:03:00");
    EXPECT_EQ(GaugeText(w.Gauge), "40 %");
    EXPECT_EQ(w.Gauge->value(), 40);
}

// Stopped and started again, the clock keeps the part of a second it ran:
// the next tick comes once the batch has run a whole second.
TEST_F(BatchWindowTest, TheClockKeepsThePartOfASecondItRanAcrossAPause)
{
    TForm_Convert& w = *Form_Convert;
    TTestClock clock;
    w.ClockNow = clock.Source();
    w.SetClockRunning(true);
    EXPECT_EQ(w.Timer1->interval(), 1000);
    clock.now_us = 600000;
    w.SetClockRunning(false);
    clock.now_us = 5000000;  // paused for 4.4 s
    w.SetClockRunning(true);
    EXPECT_EQ(w.Timer1->interval(), 400);
    clock.now_us = 5250000;
    w.SetClockRunning(false);
    w.SetClockRunning(true);
    EXPECT_EQ(w.Timer1->interval(), 150);
    clock.now_us = 5400000;
    w.Timer1Timer(w.Timer1);
    EXPECT_EQ(Text(w.Label5), "00:00:01");
    EXPECT_EQ(w.Timer1->interval(), 1000);
    // A pause right after a tick keeps nothing of the second before it.
    w.SetClockRunning(false);
    w.SetClockRunning(true);
    EXPECT_EQ(w.Timer1->interval(), 1000);
    w.SetClockRunning(false);
}

TEST_F(BatchWindowTest, APreviewFrameIsFittedIntoTheBox)
{
    TBitmap frame(320, 240);
    frame.Clear(0xFFFFFF);
    Form_Convert->DrawPreviewFitted(frame);
    const QImage& canvas = Form_Convert->PreviewCanvas();
    ASSERT_EQ(canvas.size(), QSize(278, 210));
    EXPECT_EQ(qGray(canvas.pixel(100, 0)), 0);
    EXPECT_EQ(qGray(canvas.pixel(100, 1)), 255);
    EXPECT_EQ(qGray(canvas.pixel(277, 208)), 255);
    EXPECT_EQ(qGray(canvas.pixel(100, 209)), 0);
}

// The task's thread waits while its frame is handed over: that samples it
// into a picture of the box's size, and the box shows it afterwards.
TEST_F(BatchWindowTest, APreviewFrameIsCopiedAtTheHandOffAndDrawnAfterIt)
{
    TForm_Convert& w = *Form_Convert;
    const auto centre = [&w] { return qGray(w.PreviewCanvas().pixel(139, 105)); };
    TBitmap frame(320, 240);
    frame.Clear(0xFFFFFF);
    w.PaintPreviewBlack();
    w.TakePreviewFrame(frame);
    frame.Clear(0x000000);  // the task reuses its bitmap
    EXPECT_EQ(centre(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(centre(), 255);

    // Frames that come faster than the box is drawn: the newest shows.
    w.TakePreviewFrame(frame);
    frame.Clear(0x404040);
    w.TakePreviewFrame(frame);
    QCoreApplication::processEvents();
    EXPECT_EQ(centre(), 0x40);

    // A task that ends before its last frame was drawn leaves the box black.
    w.TakePreviewFrame(frame);
    w.PaintPreviewBlack();
    frame.Clear(0xFFFFFF);
    w.TakePreviewFrame(frame);
    w.TakePreviewFrame(frame);
    w.ShowTaskFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(centre(), 0);
}

// The task waits while its frame is handed over: the hand-off samples it
// into the box's size and keeps nothing of the frame's own size.
TEST_F(BatchWindowTest, APreviewHandOffKeepsNothingOfTheFramesSize)
{
    TForm_Convert& w = *Form_Convert;
    TBitmap frame(3840, 2160);  // 25 MB
    frame.Clear(0xFFFFFF);
    w.PaintPreviewBlack();
    const size_t before = HeapInUse();
    w.TakePreviewFrame(frame);
    QCoreApplication::processEvents();
    const size_t after = HeapInUse();
    EXPECT_LT(after > before ? after - before : 0, size_t{4} << 20) << before << " " << after;
    // Fitted as drawn: 3840 x 2160 spans the box's width, centred.
    const QImage& canvas = w.PreviewCanvas();
    EXPECT_EQ(qGray(canvas.pixel(139, 105)), 255);
    EXPECT_EQ(qGray(canvas.pixel(139, 10)), 0);
    EXPECT_EQ(qGray(canvas.pixel(139, 199)), 0);
}

TEST_F(BatchWindowTest, ProgressFillsTheGaugesTheTrayAndTheCancelButton)
{
    AddFiles({"mpeg4_mp3.avi", "video_only.mp4", "mpeg2_mp2.mpg", "odd_321x241.mp4"});
    for (int i = 0; i < 4; ++i) {
        CurrentTask = &Task(i);
        TInputOptions input = form->BuildInputOptions();
        const int index = form->AddTaskInput(-1, input, true);
        ASSERT_EQ(index, i);
        TOutputOptions output = form->BuildOutputOptions();
        ASSERT_TRUE(form->SetTaskOutput(index, output));
    }
    CurrentTask = nullptr;
    ASSERT_EQ(form->EngineTaskIds.Count(), 4);
    form->Converter().Tag = 1;
    TForm_Convert& w = *Form_Convert;
    TProgressInfo info;
    info.TaskIndex = 2;
    info.CurrentDuration = 500;
    info.TotalDuration = 1000;
    form->FFConverterProgress(&form->Converter(), &info);
    EXPECT_EQ(GaugeText(w.Gauge), "50 %");
    EXPECT_EQ(w.Main_Gauge->value(), 62);
    EXPECT_EQ(GaugeText(w.Main_Gauge), "62 %");
    EXPECT_EQ(form->TrayImage(), 6);
    EXPECT_EQ(Task(2).State, "Converting");
    EXPECT_EQ(Task(1).State, "Ready");
    EXPECT_EQ(Text(w.Label1).substr(0, 19), "Current Clip [3/4]:");
    EXPECT_NE(form->TrayIcon1->toolTip().toStdString().find("62 % Processed"), std::string::npos);

    info.TotalDuration = -1;
    form->FFConverterProgress(&form->Converter(), &info);
    EXPECT_EQ(GaugeText(w.Gauge), "0 %");
    // Nothing happens once the batch is over.
    form->Converter().Tag = 0;
    info.TaskIndex = 0;
    info.TotalDuration = 1000;
    form->FFConverterProgress(&form->Converter(), &info);
    EXPECT_EQ(Task(0).State, "Ready");
    form->Converter().ClearTasks();
}

TEST_F(BatchWindowTest, ATaskEndAndTheBatchEndShowTheirStatesInTheWindow)
{
    AddFiles({"mpeg4_mp3.avi"});
    CurrentTask = &Task(0);
    TInputOptions input = form->BuildInputOptions();
    ASSERT_EQ(form->AddTaskInput(-1, input, true), 0);
    TOutputOptions output = form->BuildOutputOptions();
    ASSERT_TRUE(form->SetTaskOutput(0, output));
    CurrentTask = nullptr;
    form->Converter().Tag = 1;
    TForm_Convert& w = *Form_Convert;
    TBitmap white(320, 240);
    white.Clear(0xFFFFFF);
    const auto previewBlack = [&w] { return qGray(w.PreviewCanvas().pixel(139, 105)) == 0; };

    // A task ends: its gauge is full and the preview black again.
    TForm_Convert::SetGauge(w.Gauge, 40, "40 %");
    TForm_Convert::SetGauge(w.Main_Gauge, 40, "40 %");
    w.DrawPreviewFitted(white);
    ASSERT_FALSE(previewBlack());
    TTerminateInfo end;
    end.TaskIndex = 0;
    end.Finished = true;
    form->FFConverterTerminate(&form->Converter(), end);
    EXPECT_EQ(w.Gauge->value(), 100);
    EXPECT_EQ(GaugeText(w.Gauge), "100 %");
    EXPECT_EQ(w.Main_Gauge->value(), 40);
    EXPECT_TRUE(previewBlack());
    EXPECT_EQ(Task(0).State, "Done");

    // The last: the window at "Finish" with nothing left to press but that.
    w.DrawPreviewFitted(white);
    w.Button_cancel->setEnabled(true);
    w.Button2->setEnabled(true);
    w.SetClockRunning(true);
    w.Label7->setText("00:01:00");
    form->Pause1->setEnabled(true);
    end.TaskIndex = -1;
    end.Finished = false;
    form->FFConverterTerminate(&form->Converter(), end);
    for (const TSkinGauge* gauge : {w.Gauge, w.Main_Gauge}) {
        EXPECT_EQ(gauge->value(), 100);
        EXPECT_EQ(GaugeText(gauge), "100 %");
    }
    EXPECT_TRUE(previewBlack());
    EXPECT_EQ(Text(w.Button_SP), "Finish");
    EXPECT_FALSE(w.Button_cancel->isEnabled());
    EXPECT_FALSE(w.Button2->isEnabled());
    EXPECT_FALSE(w.ClockRunning());
    EXPECT_EQ(Text(w.Label7), "00:00:00");
    EXPECT_EQ(form->TrayImage(), 10);
    EXPECT_EQ(form->TrayIcon1->toolTip().toStdString(), "100 % Processed");
    EXPECT_FALSE(form->Pause1->isEnabled());
    EXPECT_TRUE(script->ShellRequests().empty());  // "No Action"
    form->Converter().ClearTasks();
}

TEST_F(BatchWindowTest, PauseTheStopQuestionAndTheTraysExitKeepTheirPromises)
{
    AddFiles({"mpeg4_mp3.avi", "mpeg2_mp2.mpg"});
    MakeMergeGroup("Holiday", {0, 1}, "MPEG-4 MP4 Video (*.mp4)");
    Form_Preferences->ComboBox1->setCurrentIndex(2);  // open the folder when done
    StartBatch([this](TForm_Convert& w) {
        TFFConverter& engine = form->Converter();
        EXPECT_EQ(Text(w.Button_SP), "Pause");
        EXPECT_TRUE(w.ClockRunning());
        EXPECT_TRUE(w.Button2->isEnabled());
        w.Button_SPClick(w.Button_SP);
        EXPECT_EQ(Text(w.Button_SP), "Resume");
        EXPECT_FALSE(w.ClockRunning());
        EXPECT_EQ(form->Pause1->text(), "Resume");

        // The join pass waits while the engine still works: its timer stays on.
        form->Timer_merge->start();
        form->Timer_mergeTimer(form->Timer_merge);
        EXPECT_TRUE(form->Timer_merge->isActive());
        EXPECT_EQ(engine.TasksCount(), 4);  // two files and the two members
        form->Timer_merge->stop();
        // Pressing start while the engine works does nothing.
        form->ZofButton_RUNClick(form->ZofButton_RUN);
        EXPECT_TRUE(w.InModalLoop());

        // The tray's Exit answered Cancel leaves the paused batch paused.
        script->ExpectMessage(kStopQuestionText, mrCancel);
        form->Exit2Click(form->Exit2);
        EXPECT_TRUE(engine.Tasks.Items(0)->Paused());
        EXPECT_TRUE(w.InModalLoop());

        // Resumed, then Cancel answered Cancel: running on, Background as it was.
        w.Button_SPClick(w.Button_SP);
        EXPECT_FALSE(engine.Tasks.Items(0)->Paused());
        EXPECT_TRUE(w.ClockRunning());
        script->ExpectMessage(kStopQuestionText, mrCancel);
        w.Button_cancelClick(w.Button_cancel);
        EXPECT_TRUE(w.InModalLoop());
        EXPECT_TRUE(w.ClockRunning());
        EXPECT_TRUE(w.Button2->isEnabled());
        // Esc asks the same question.
        script->ExpectMessage(kStopQuestionText, mrCancel);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &esc);
        EXPECT_TRUE(w.InModalLoop());
        EXPECT_EQ(script->PendingMessages(), 0u);

        // OK: the batch stops and the window closes.
        script->ExpectMessage(kStopQuestionText, mrOk);
        w.Button_cancelClick(w.Button_cancel);
        return mrNone;
    });
    EXPECT_FALSE(Form_Convert->InModalLoop());
    EXPECT_TRUE(script->ShellRequests().empty());  // no after-done action after a stop
    EXPECT_TRUE(std::filesystem::is_empty(Folder() + "Merge"));
    for (int i = 0; i < form->Tree1->RootCount(); ++i)
        EXPECT_EQ(Task(i).State, "Ready") << i;
    EXPECT_TRUE(form->ZofButton_RUN->isEnabled());
}

TEST_F(BatchWindowTest, AFinishedBatchInTheTrayWithExitEndsTheProgramAndChimes)
{
    AddFiles({"mpeg4_mp3.avi"});
    Form_Preferences->ComboBox1->setCurrentIndex(1);
    Form_Preferences->Sound_complete->setChecked(true);
    form->show();
    StartBatch([this](TForm_Convert& w) {
        w.Button2Click(w.Button2);
        EXPECT_TRUE(form->InTray());
        return mrNone;
    });
    EXPECT_EQ(Text(Form_Convert->Button_SP), "Finish");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->TrayImage(), 10);
    EXPECT_EQ(form->TrayIcon1->toolTip().toStdString(), "100 % Processed");
    EXPECT_EQ(Task(0).State, "Done");
    form->CompletionSound().WaitForEnd();
    EXPECT_EQ(form->CompletionSound().PlayedCount(), 1);
    form->Timer_close->stop();
}

TEST_F(BatchWindowTest, AGroupThatLostAMemberIsNotJoinedAndTheBatchStillEnds)
{
    // The file without sound cannot become audio: that member fails.
    AddFiles({"video_only.mp4", "audio.wav", "mpeg4_mp3.avi"});
    TTaskNode* group = MakeMergeGroup("Songs", {0, 1}, "MP3 Audio (*.mp3)");
    for (int i = 0; i < 3; ++i)
        Root(i)->SetCheckedQuietly(false);
    ApplyProfileTo(Task(2), "MP3 Audio (*.mp3)");
    Root(2)->SetCheckedQuietly(true);
    Form_Preferences->ComboBox1->setCurrentIndex(3);  // close the window, open the folder
    size_t messagesAtShell = 0;
    TShellHandler scriptShell = SetShellHandler([&](const TShellRequest& r) {
        messagesAtShell = script->Messages().size();
        return true;
    });
    script->ExpectMessage(std::string(kFailureNotice) + "\n" + MediaPath("video_only.mp4") +
                          ": the file holds no sound.");
    StartBatch([](TForm_Convert&) { return mrNone; });
    SetShellHandler(scriptShell);
    EXPECT_EQ(messagesAtShell, 1u);  // the action waited for the notice
    EXPECT_EQ(Text(Form_Convert->Button_SP), "Finish");
    EXPECT_EQ(form->EngineTaskIds.Count(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(Folder() + "Merge"));
    EXPECT_TRUE(std::filesystem::exists(OutputFolder() + "mpeg4_mp3_(new).mp3"));
    EXPECT_FALSE(std::filesystem::exists(OutputFolder() + "Songs_(new).mp3"));
    EXPECT_EQ(group->Data.State, "Ready");
    form->Timer_close->stop();
}

// The files the process holds open.
std::vector<std::string> OpenFiles()
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        files.push_back(std::filesystem::read_symlink(entry.path(), error).string());
    return files;
}

// The files in the output folder; the empty ones are counted apart.
struct TOutputs {
    size_t files = 0;
    size_t empty = 0;
};
TOutputs OutputsIn(const std::string& folder)
{
    TOutputs outputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++outputs.files;
        if (entry.is_regular_file() && entry.file_size() == 0)
            ++outputs.empty;
    }
    return outputs;
}

// A task holds no file before it runs: more tasks than the process may open
// files for are set up without a warning, no output exists before its task
// starts, and Cancel leaves nothing of the tasks that never ran.
TEST_F(BatchWindowTest, MoreTasksThanDescriptors_AreSetUpAndCancelLeavesNothingOfTheUnstarted)
{
    AddFiles({"audio.wav"});
    ApplyProfileTo(Task(0), "MP3 Audio (*.mp3)");
    const TTree first = Task(0);
    for (int i = 1; i < 600; ++i) {
        TTree copy = first;
        copy.TaskId = TakeTaskId();
        form->Tree1->AddRoot(copy)->SetCheckedQuietly(true);
    }
    const int before = OpenDescriptors();
    ASSERT_GT(before, 0);
    int atStart = -1;
    int tasksAtStart = 0;
    TOutputs outputsAtStart;
    {
        DescriptorLimit limit(1024);
        StartBatch([&](TForm_Convert& w) {
            atStart = OpenDescriptors();
            tasksAtStart = form->Converter().TasksCount();
            outputsAtStart = OutputsIn(OutputFolder());
            script->ExpectMessage(kStopQuestionText, mrOk);
            w.Button_cancelClick(w.Button_cancel);
            return mrNone;
        });
    }
    EXPECT_EQ(script->PendingMessages(), 0u);
    EXPECT_EQ(tasksAtStart, 600);
    // At most the running task's files are open, and its output made.
    EXPECT_GE(atStart, 0);
    EXPECT_LE(atStart, before + 32);
    EXPECT_LE(outputsAtStart.files, 1u);
    const TOutputs left = OutputsIn(OutputFolder());
    EXPECT_LE(left.files, 1u);
    EXPECT_EQ(left.empty, 0u);
    // The stopped tasks hold no file either.
    for (const std::string& file : OpenFiles()) {
        EXPECT_NE(file, MediaPath("audio.wav"));
        EXPECT_NE(file.rfind(OutputFolder(), 0), 0u) << file;
    }
    // The next batch's name is pushed on only by an output the stop kept.
    for (int i = form->Tree1->RootCount() - 1; i >= 1; --i)
        delete form->Tree1->RootAt(i);
    Form_Preferences->ComboBox1->setCurrentIndex(1);  // Exit: ends the progress window when done
    StartBatch();
    form->Timer_close->stop();
    EXPECT_EQ(Text(Form_Convert->Button_SP), "Finish");
    EXPECT_TRUE(std::filesystem::exists(OutputFolder() + (left.files == 0 ? "audio_(new).mp3" : "audio_(new_1).mp3")));
    EXPECT_EQ(OutputsIn(OutputFolder()).files, left.files + 1);
}

// A file deleted after it was added fails alone, its notice naming it and
// why; the next task converts.
TEST_F(BatchWindowTest, ADeletedInputFailsAloneWithItsCauseAndTheNextConverts)
{
    const std::string gone = Folder() + "gone.wav";
    std::filesystem::copy_file(MediaPath("audio.wav"), gone);
    AddFiles({gone, "audio.wav"});
    ASSERT_EQ(form->Tree1->RootCount(), 2);
    for (int i = 0; i < 2; ++i)
        ApplyProfileTo(Task(i), "MP3 Audio (*.mp3)");
    std::filesystem::remove(gone);
    Form_Preferences->ComboBox1->setCurrentIndex(1);  // Exit: ends the progress window when done
    script->ExpectMessage(std::string(kFailureNotice) + "\n" + gone + ": the file does not exist.");
    StartBatch();
    form->Timer_close->stop();
    EXPECT_EQ(script->PendingMessages(), 0u);
    EXPECT_NE(Task(0).State, "Done");
    EXPECT_EQ(Task(1).State, "Done");
    EXPECT_FALSE(std::filesystem::exists(OutputFolder() + "gone_(new).mp3"));
    EXPECT_GT(std::filesystem::file_size(OutputFolder() + "audio_(new).mp3"), 0u);
}

// The disk fills under the first task: its notice says so, its cut output
// goes, the tasks behind it are not converted, and the end says that too
// rather than that all was done.
TEST_F(BatchWindowTest, AFullDiskEndsTheBatchSayingWhatWasNotConverted)
{
    AddFiles({"audio.wav", "audio.wav", "audio.wav"});
    ASSERT_EQ(form->Tree1->RootCount(), 3);
    for (int i = 0; i < 3; ++i)
        ApplyProfileTo(Task(i), "MP3 Audio (*.mp3)");
    std::vector<std::string> notices;
    TMessageHandler scripted = SetMessageHandler([&](const TMessage& m) {
        if (m.Text.rfind(kFailureNotice, 0) == 0) {
            notices.push_back(m.Text);
            return mrOk;
        }
        return scripted(m);
    });
    test::DiskRoomLeft = 4096;
    const TFileWriteFunction realWrite = SetUnicodeIOWriteFunction(&test::WriteUntilTheDiskIsFull);
    StartBatch([this](TForm_Convert& w) {
        EXPECT_TRUE(RunEventsUntil([&] { return Finished(w); }));
        return mrOk;
    });
    SetUnicodeIOWriteFunction(realWrite);
    SetMessageHandler(scripted);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(MediaPath("audio.wav") + ": the disk is full (no space is left in "), std::string::npos)
        << notices[0];
    EXPECT_EQ(GaugeText(Form_Convert->Main_Gauge), "1 task failed, 2 not converted");
    EXPECT_EQ(form->TrayIcon1->toolTip().toStdString(), "1 task failed, 2 not converted");
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(Task(i).State, "Done") << i;
    EXPECT_EQ(OutputsIn(OutputFolder()).files, 0u);
}

// Two tasks of one name in a batch get two names though neither output
// exists when the second is set up; a name past what the file system takes
// is shortened and converts.
TEST_F(BatchWindowTest, OutputNamesAreUniqueInTheBatchAndFitTheFileSystem)
{
    const std::string longBase(250, 'n');
    const std::string longInput = Folder() + longBase.substr(0, 246) + ".wav";  // a 250-byte name
    std::filesystem::copy_file(MediaPath("audio.wav"), longInput);
    AddFiles({"audio.wav", "audio.wav", longInput});
    ASSERT_EQ(form->Tree1->RootCount(), 3);
    for (int i = 0; i < 3; ++i)
        ApplyProfileTo(Task(i), "MP3 Audio (*.mp3)");
    Form_Preferences->ComboBox1->setCurrentIndex(1);
    StartBatch();
    form->Timer_close->stop();
    EXPECT_EQ(script->PendingMessages(), 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Task(i).State, "Done") << i;
    EXPECT_GT(std::filesystem::file_size(OutputFolder() + "audio_(new).mp3"), 0u);
    EXPECT_GT(std::filesystem::file_size(OutputFolder() + "audio_(new_1).mp3"), 0u);
    const std::string shortened = longBase.substr(0, 255 - std::string("_(new).mp3").size()) + "_(new).mp3";
    EXPECT_GT(std::filesystem::file_size(OutputFolder() + shortened), 0u);
}

TEST_F(BatchWindowTest, TheAfterDoneMenuAndThePreferencesStayInStep)
{
    EXPECT_TRUE(form->NoActions1->isChecked());
    EXPECT_EQ(Form_Preferences->ComboBox1->currentIndex(), 0);
    form->ShutDown1Click(form->ShutDown1);
    EXPECT_EQ(Form_Preferences->ComboBox1->currentIndex(), 5);
    EXPECT_TRUE(form->ShutDown1->isChecked());
    Form_Preferences->ComboBox1->setCurrentIndex(1);
    EXPECT_TRUE(form->Exit3->isChecked());
    form->OpenDestinationFolder1Click(form->OpenDestinationFolder1);
    EXPECT_TRUE(form->OpenDestinationFolder1->isChecked());

    // The folder opens when no task has finished, or the last output is gone.
    form->RunAfterDoneAction();
    const std::string existing = OutputFolder() + "kept.mp4";
    std::ofstream(existing) << "x";
    form->LastOutputFile = existing;
    form->RunAfterDoneAction();
    form->LastOutputFile = OutputFolder() + "gone.mp4";
    form->RunAfterDoneAction();
    const auto& shell = script->ShellRequests();
    ASSERT_EQ(shell.size(), 3u);
    EXPECT_EQ(shell[0].Action, TShellAction::saOpen);
    EXPECT_EQ(shell[1].Action, TShellAction::saShowFile);
    EXPECT_EQ(shell[1].Target, existing);
    EXPECT_EQ(shell[2].Action, TShellAction::saOpen);
}

TEST_F(BatchWindowTest, OpenWindowBringsTheProgramBackFromTheTray)
{
    form->show();
    Form_Convert->show();
    form->SendToTray();
    EXPECT_TRUE(form->InTray());
    EXPECT_TRUE(Form_Convert->isVisible() || Form_Convert->isMinimized());
    form->OpenWindow1Click(form->OpenWindow1);
    EXPECT_FALSE(form->InTray());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(Form_Convert->isVisible());
    Form_Convert->hide();
}

// The tray menu as the user works it: popped up from the icon, an item
// reached with the arrow keys and chosen with Return.
void ChooseInTrayMenu(TForm1& form, QAction* item)
{
    form.TrayIcon1MouseDown(form.TrayIcon1);
    form.TrayIcon1MouseUp(form.TrayIcon1);
    QMenu* menu = form.TrayPopupMenu2;
    ASSERT_TRUE(menu->isVisible()) << item->text().toStdString();
    for (int i = 0; i < menu->actions().size() && menu->activeAction() != item; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), item) << item->text().toStdString();
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(BatchWindowTest, TheTrayMenuPausesResumesOpensAndExitsWhileTheMainWindowIsDisabled)
{
    AddFiles({"long_6s.mp4", "h264_aac.mp4"});
    form->SystemTrayAvailable = [] { return true; };
    form->show();
    StartBatch([this](TForm_Convert& w) {
        TFFConverter& engine = form->Converter();
        EXPECT_FALSE(form->isEnabled());
        w.Button2Click(w.Button2);
        EXPECT_TRUE(form->InTray());

        ChooseInTrayMenu(*form, form->Pause1);
        EXPECT_TRUE(engine.Tasks.Items(0)->Paused());
        EXPECT_EQ(Text(w.Button_SP), "Resume");
        EXPECT_FALSE(w.ClockRunning());
        EXPECT_EQ(form->Pause1->text(), "Resume");

        ChooseInTrayMenu(*form, form->Pause1);
        EXPECT_FALSE(engine.Tasks.Items(0)->Paused());
        EXPECT_EQ(Text(w.Button_SP), "Pause");
        EXPECT_TRUE(w.ClockRunning());
        EXPECT_EQ(form->Pause1->text(), "Pause");

        ChooseInTrayMenu(*form, form->OpenWindow1);
        EXPECT_FALSE(form->InTray());
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(form->isEnabled());  // the batch still runs

        // Back in the tray, "Exit" asks, stops the batch and ends the program.
        w.Button2Click(w.Button2);
        script->ExpectMessage(kStopQuestionText, mrOk);
        ChooseInTrayMenu(*form, form->Exit2);
        // Ends the loop should "Exit" have failed to close the window.
        return w.ModalResult() == mrNone ? mrCancel : mrNone;
    });
    EXPECT_FALSE(Form_Convert->InModalLoop());
    EXPECT_EQ(script->PendingMessages(), 0u);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Converter().Tag, -1);  // closed after a batch
}

TEST_F(BatchWindowTest, APressOnTheTrayIconLeavesTheProgramInTheTray)
{
    AddFiles({"long_6s.mp4"});
    form->show();
    StartBatch([this](TForm_Convert& w) {
        for (const bool tray : {true, false}) {
            SCOPED_TRACE(tray ? "tray" : "no tray, minimised");
            form->SystemTrayAvailable = [tray] { return tray; };
            w.Button2Click(w.Button2);
            EXPECT_TRUE(form->InTray());
            const bool mainShown = form->isVisible(), mainMinimised = form->isMinimized();
            const bool windowShown = w.isVisible(), windowMinimised = w.isMinimized();
            form->TrayIcon1MouseDown(form->TrayIcon1);
            form->TrayIcon1MouseUp(form->TrayIcon1);
            EXPECT_TRUE(form->TrayPopupMenu2->isVisible());
            form->TrayPopupMenu2->hide();
            EXPECT_TRUE(form->InTray());
            EXPECT_EQ(form->isVisible(), mainShown);
            EXPECT_EQ(form->isMinimized(), mainMinimised);
            EXPECT_EQ(w.isVisible(), windowShown);
            EXPECT_EQ(w.isMinimized(), windowMinimised);
            EXPECT_EQ(Text(w.Button_SP), "Pause");
            form->OpenWindow1Click(form->OpenWindow1);
            EXPECT_FALSE(form->InTray());
        }
        script->ExpectMessage(kStopQuestionText, mrOk);
        w.Button_cancelClick(w.Button_cancel);
        return mrNone;
    });
    EXPECT_FALSE(Form_Convert->InModalLoop());
    EXPECT_TRUE(form->isVisible());
}

// With no tray, "Background" only minimises; a window still on screen (no
// window manager) is pressed as any other: Cancel asks, and the program stays.
TEST_F(BatchWindowTest, CancelAfterBackgroundWithoutATrayAsksAndKeepsTheProgram)
{
    AddFiles({"long_6s.mp4", "h264_aac.mp4"});
    form->SystemTrayAvailable = [] { return false; };
    form->show();
    StartBatch([this](TForm_Convert& w) {
        w.Button2Click(w.Button2);
        EXPECT_TRUE(form->InTray());
        script->ExpectMessage(kStopQuestionText, mrCancel);
        w.Button_cancelClick(w.Button_cancel);
        EXPECT_EQ(script->PendingMessages(), 0u);
        EXPECT_FALSE(form->InTray());
        EXPECT_EQ(Text(w.Button_SP), "Pause");
        script->ExpectMessage(kStopQuestionText, mrOk);
        w.Button_cancelClick(w.Button_cancel);
        return mrNone;
    });
    EXPECT_FALSE(Form_Convert->InModalLoop());
    EXPECT_EQ(script->PendingMessages(), 0u);
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->Converter().Tag, -1);
}

TEST_F(BatchWindowTest, TheTraysExitWithoutABatchClosesTheProgram)
{
    form->show();
    form->Exit2Click(form->Exit2);
    EXPECT_FALSE(form->isVisible());
}

// Whether a quit was asked of the application: every event loop then returns
// at once.
bool QuitAsked()
{
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    return probe.exec() == -1;
}

// In the tray every window is hidden; a window that closes then (the box of
// a question answered Cancel) is not the program's last: the batch goes on.
TEST_F(BatchWindowTest, AWindowClosingWhileTheProgramSitsInTheTrayEndsNothing)
{
    form->SystemTrayAvailable = [] { return true; };
    form->show();
    AddFiles({"long_6s.mp4"});
    bool quitAsked = true, stillRunning = false;
    QTimer::singleShot(0, [&] {
        StartBatch([&](TForm_Convert& w) {
            w.Button2Click(w.Button2);
            {
                QWidget box;
                box.show();
                QCoreApplication::processEvents();
                box.close();
            }
            QCoreApplication::processEvents();
            quitAsked = QuitAsked();
            stillRunning = w.InModalLoop() && Text(w.Button_SP) == "Pause";
            if (!quitAsked) {
                script->ExpectMessage(kStopQuestionText, mrOk);
                ChooseInTrayMenu(*form, form->Exit2);
            }
            return mrNone;
        });
    });
    // The program's own loop: only there does Qt end a program whose last
    // window closed. The tray's Exit ends it.
    QCoreApplication::exec();
    EXPECT_FALSE(quitAsked);
    EXPECT_TRUE(stillRunning);
    EXPECT_TRUE(ApplicationTerminated());
}

// The tray's "Exit" in each state of the program: the progress window's loop
// ends, the main window closes and the program ends; nothing brings the
// window back, whose engine and probe are gone.
struct TTrayExitCase {
    const char* Name;
    const char* Clip;
    bool SendToTray;
    // Inside the progress window's loop: brings the batch into its state.
    std::function<void(BatchWindowTest&, TForm1&, TForm_Convert&, TUiScript&)> Before;
    bool AsksToStop;
    bool QuickAudio;
};

void PrintTo(const TTrayExitCase& c, std::ostream* os) { *os << c.Name; }

class TrayExitTest : public BatchWindowTest, public ::testing::WithParamInterface<TTrayExitCase> {
public:
    using BatchWindowTest::RunEventsUntil;
};

TEST_P(TrayExitTest, EndsTheProgramAndNothingBringsTheWindowBack)
{
    const TTrayExitCase& c = GetParam();
    form->SystemTrayAvailable = [] { return true; };
    form->show();
    bool loopEnding = false;
    if (c.Clip) {
        AddFiles({c.Clip});
        if (c.QuickAudio)
            ApplyProfileTo(Task(0), "MP3 Audio (*.mp3)");  // done in a moment
        StartBatch([&](TForm_Convert& w) {
            if (c.SendToTray)
                w.Button2Click(w.Button2);
            c.Before(*this, *form, w, *script);
            if (c.AsksToStop)
                script->ExpectMessage(kStopQuestionText, mrOk);
            if (c.SendToTray)
                ChooseInTrayMenu(*form, form->Exit2);
            else
                form->Exit2Click(form->Exit2);
            loopEnding = w.ModalResult() != mrNone;
            // Ends the loop should "Exit" have left it running.
            return loopEnding ? mrNone : mrCancel;
        });
        EXPECT_TRUE(loopEnding);
    } else {
        form->Exit2Click(form->Exit2);
    }
    EXPECT_FALSE(Form_Convert->InModalLoop());
    EXPECT_EQ(script->PendingMessages(), 0u);
    EXPECT_TRUE(ApplicationTerminated());  // the program's loop ends with status 0
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->TrayIcon1->isVisible());
    form->OpenWindow1Click(form->OpenWindow1);
    form->TrayIcon1DblClick(form->TrayIcon1);
    form->BringForward();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Form_Convert->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    EveryState, TrayExitTest,
    ::testing::Values(
        TTrayExitCase{"NoBatch", nullptr, false, {}, false, false},
        TTrayExitCase{"Running", "long_6s.mp4", true, [](auto&, TForm1&, TForm_Convert&, TUiScript&) {}, true,
                      false},
        TTrayExitCase{"Paused", "long_6s.mp4", true,
                      [](auto&, TForm1& form, TForm_Convert& w, TUiScript&) {
                          ChooseInTrayMenu(form, form.Pause1);
                          EXPECT_TRUE(w.Paused());
                      },
                      true, false},
        TTrayExitCase{"FinishedInTheTray", "h264_aac.mp4", true,
                      [](BatchWindowTest& t, TForm1&, TForm_Convert& w, TUiScript&) {
                          EXPECT_TRUE(static_cast<TrayExitTest&>(t).RunEventsUntil([&] { return Finished(w); }));
                      },
                      false, true},
        TTrayExitCase{"FinishedWithTheWindowShown", "h264_aac.mp4", false,
                      [](BatchWindowTest& t, TForm1&, TForm_Convert& w, TUiScript&) {
                          EXPECT_TRUE(static_cast<TrayExitTest&>(t).RunEventsUntil([&] { return Finished(w); }));
                      },
                      false, true}),
    [](const ::testing::TestParamInfo<TTrayExitCase>& info) { return std::string(info.param.Name); });

// A finished batch leaves the tray's "Pause" disabled, and the menu shows it so.
TEST_F(BatchWindowTest, AtTheBatchsEndTheTraysPauseIsDisabledAndLooksIt)
{
    TProgramLook look;
    AddFiles({"h264_aac.mp4"});
    ApplyProfileTo(Task(0), "MP3 Audio (*.mp3)");
    form->SystemTrayAvailable = [] { return true; };
    form->show();
    StartBatch([this](TForm_Convert& w) {
        EXPECT_TRUE(form->Pause1->isEnabled());
        w.Button2Click(w.Button2);
        EXPECT_TRUE(RunEventsUntil([&] { return Finished(w); }));
        EXPECT_FALSE(form->Pause1->isEnabled());
        form->TrayIcon1MouseUp(form->TrayIcon1);
        QMenu* menu = form->TrayPopupMenu2;
        EXPECT_TRUE(menu->isVisible());
        const QImage shot = menu->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        auto row = [&](QAction* item) {
            const QRect r = menu->actionGeometry(item);
            return QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toRect().adjusted(2, 2, -2, -2);
        };
        const int pause = DarkestGrey(shot, row(form->Pause1));
        const int exit = DarkestGrey(shot, row(form->Exit2));
        EXPECT_GT(pause, exit + 40) << "Pause " << pause << ", Exit " << exit;
        menu->hide();
        return mrOk;
    });
}

// While the stop question is up the batch is held: its task waits, the clock
// stops. Cancel lets it go on unless the user had paused it, and the
// after-done action runs only after the answer.
TEST_F(BatchWindowTest, WhileTheStopQuestionIsUpTheBatchIsHeld)
{
    AddFiles({"long_6s.mp4", "h264_aac.mp4"});
    Form_Preferences->ComboBox1->setCurrentIndex(2);  // open the folder when done
    StartBatch([this](TForm_Convert& w) {
        TFFConverter& engine = form->Converter();
        EXPECT_TRUE(RunEventsUntil([&] { return engine.Tasks.Items(0)->Running.load(); }));
        int asked = 0;
        TMessageHandler scripted = SetMessageHandler([&](const TMessage& m) {
            ++asked;
            EXPECT_TRUE(w.AskingToStop());
            EXPECT_TRUE(engine.Tasks.Items(0)->Paused());
            EXPECT_FALSE(w.ClockRunning());
            return scripted(m);
        });
        // From the window's Cancel (its close), then from the tray's Exit.
        script->ExpectMessage(kStopQuestionText, mrCancel);
        w.Close();
        w.Button2Click(w.Button2);
        script->ExpectMessage(kStopQuestionText, mrCancel);
        form->Exit2Click(form->Exit2);
        SetMessageHandler(scripted);
        EXPECT_EQ(asked, 2);
        EXPECT_FALSE(w.AskingToStop());
        EXPECT_FALSE(engine.Tasks.Items(0)->Paused());
        EXPECT_TRUE(w.ClockRunning());
        EXPECT_EQ(Text(w.Button_SP), "Pause");
        form->OpenWindow1Click(form->OpenWindow1);

        // Paused by the user, the batch stays paused after Cancel.
        w.Button_SPClick(w.Button_SP);
        script->ExpectMessage(kStopQuestionText, mrCancel);
        w.Close();
        EXPECT_TRUE(engine.Tasks.Items(0)->Paused());
        EXPECT_FALSE(w.ClockRunning());
        EXPECT_EQ(Text(w.Button_SP), "Resume");
        w.Button_SPClick(w.Button_SP);

        // The batch ends while the question is up: "Finish" shows at once,
        // the action waits for the answer.
        TMessageHandler scripted2 = SetMessageHandler([&](const TMessage& m) {
            TTerminateInfo end;
            end.TaskIndex = -1;
            end.Finished = true;
            form->FFConverterTerminate(&engine, end);
            EXPECT_TRUE(Finished(w));
            EXPECT_TRUE(script->ShellRequests().empty());
            return scripted2(m);
        });
        script->ExpectMessage(kStopQuestionText, mrCancel);
        w.Close();
        SetMessageHandler(scripted2);
        EXPECT_TRUE(RunEventsUntil([&] { return !script->ShellRequests().empty(); }));
        EXPECT_TRUE(w.InModalLoop());
        return mrOk;
    });
    EXPECT_EQ(script->ShellRequests().size(), 1u);
}

// The user says stop while the question's batch already ended: no action.
TEST_F(BatchWindowTest, AStopConfirmedAfterTheBatchEndedRunsNoAfterDoneAction)
{
    AddFiles({"long_6s.mp4"});
    Form_Preferences->ComboBox1->setCurrentIndex(2);
    StartBatch([this](TForm_Convert& w) {
        TFFConverter& engine = form->Converter();
        TMessageHandler scripted = SetMessageHandler([&](const TMessage& m) {
            TTerminateInfo end;
            end.TaskIndex = -1;
            end.Finished = true;
            form->FFConverterTerminate(&engine, end);
            return scripted(m);
        });
        script->ExpectMessage(kStopQuestionText, mrOk);
        w.Close();
        SetMessageHandler(scripted);
        return mrNone;
    });
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form_Convert->InModalLoop());
    EXPECT_TRUE(script->ShellRequests().empty());
}

// The elapsed time after a tray round trip: paused and resumed from the tray,
// sent there and brought back, the clock counts every part of a second the
// batch ran and none it was paused.
TEST_F(BatchWindowTest, TheElapsedTimeAfterATrayRoundTripCountsTheSecondsTheBatchRan)
{
    AddFiles({"long_6s.mp4"});
    form->SystemTrayAvailable = [] { return true; };
    form->show();
    TTestClock clock;
    Form_Convert->ClockNow = clock.Source();
    StartBatch([&](TForm_Convert& w) {
        EXPECT_TRUE(w.ClockRunning());
        clock.now_us = 700000;
        w.Button2Click(w.Button2);
        ChooseInTrayMenu(*form, form->Pause1);
        EXPECT_FALSE(w.ClockRunning());
        clock.now_us = 10700000;  // paused ten seconds
        ChooseInTrayMenu(*form, form->Pause1);
        EXPECT_TRUE(w.ClockRunning());
        EXPECT_EQ(w.Timer1->interval(), 300);
        clock.now_us = 11000000;
        w.Timer1Timer(w.Timer1);
        EXPECT_EQ(Text(w.Label5), "00:00:01");
        // The tray's Exit question holds the clock too.
        clock.now_us = 11500000;
        script->ExpectMessage(kStopQuestionText, mrCancel);
        ChooseInTrayMenu(*form, form->Exit2);
        EXPECT_EQ(w.Timer1->interval(), 500);
        ChooseInTrayMenu(*form, form->OpenWindow1);
        clock.now_us = 12000000;
        w.Timer1Timer(w.Timer1);
        EXPECT_EQ(Text(w.Label5), "00:00:02");
        EXPECT_TRUE(w.ClockRunning());
        script->ExpectMessage(kStopQuestionText, mrOk);
        w.Button_cancelClick(w.Button_cancel);
        return mrNone;
    });
    Form_Convert->ClockNow = nullptr;
}

// After a merge group the batch's output is the joined file, never a
// member's temporary one, and a paused batch starts no join pass.
TEST_F(BatchWindowTest, AMergeGroupsOutputIsTheJoinedFileAndAPausedBatchJoinsNothing)
{
    AddFiles({"h264_aac.mp4", "mpeg4_mp3.avi"});
    MakeMergeGroup("Holiday", {0, 1}, "MP3 Audio (*.mp3)");
    for (int i = 0; i < 2; ++i)
        Root(i)->SetCheckedQuietly(false);
    Form_Preferences->ComboBox1->setCurrentIndex(2);  // open the folder when done
    const std::string joined = OutputFolder() + "Holiday_(new).mp3";
    StartBatch([&](TForm_Convert& w) {
        // The member round is over; the join pass is due.
        EXPECT_TRUE(RunEventsUntil([this] { return form->Timer_merge->isActive(); }));
        form->Timer_merge->stop();
        EXPECT_EQ(form->LastOutputFile.find(Folder() + "Merge"), std::string::npos) << form->LastOutputFile;
        w.Button_SPClick(w.Button_SP);  // pause
        form->Timer_merge->start();
        form->Timer_mergeTimer(form->Timer_merge);
        EXPECT_TRUE(form->Timer_merge->isActive());
        EXPECT_EQ(form->Converter().TasksCount(), 2);  // still the members
        w.Button_SPClick(w.Button_SP);  // resume
        form->Timer_mergeTimer(form->Timer_merge);
        EXPECT_FALSE(form->Timer_merge->isActive());
        EXPECT_EQ(form->Converter().TasksCount(), 1);
        EXPECT_TRUE(RunEventsUntil([&] { return Finished(w); }));
        return mrOk;
    });
    EXPECT_EQ(form->LastOutputFile, joined);
    ASSERT_EQ(script->ShellRequests().size(), 1u);
    EXPECT_EQ(script->ShellRequests()[0].Action, TShellAction::saShowFile);
    EXPECT_EQ(script->ShellRequests()[0].Target, joined);
}


// Each root task of the list as the start command makes it an engine task.
void AddRootsToEngine(TForm1& form)
{
    for (int i = 0; i < form.Tree1->RootCount(); ++i) {
        CurrentTask = &form.Tree1->RootAt(i)->Data;
        TInputOptions input = form.BuildInputOptions();
        const int index = form.AddTaskInput(-1, input, true);
        ASSERT_EQ(index, i);
        TOutputOptions output = form.BuildOutputOptions();
        ASSERT_TRUE(form.SetTaskOutput(index, output));
    }
    CurrentTask = nullptr;
}

// A task shorter than the report interval reports only its end. Cancel waits
// out the batch's first moment, then stays reachable whatever the tasks
// report, also while the batch is paused, until the batch ends.
TEST_F(BatchWindowTest, CancelIsReachableOnceTheBatchIsUnderWayWhateverItsTasksReport)
{
    AddFiles({"mpeg4_mp3.avi", "video_only.mp4", "mpeg2_mp2.mpg"});
    AddRootsToEngine(*form);
    form->Converter().Tag = 1;
    TForm_Convert& w = *Form_Convert;
    const auto report = [this](int task, int64_t current) {
        TProgressInfo info;
        info.TaskIndex = task;
        info.CurrentDuration = current;
        info.TotalDuration = 1000;
        form->FFConverterProgress(&form->Converter(), &info);
    };
    const auto end = [this](int task) {
        TTerminateInfo info;
        info.TaskIndex = task;
        info.Finished = true;
        form->FFConverterTerminate(&form->Converter(), info);
    };
    w.DisableCancel();
    report(0, 1000);  // a short first task: its last report only
    EXPECT_TRUE(w.Button_cancel->isEnabled());
    end(0);
    EXPECT_TRUE(w.Button_cancel->isEnabled());
    report(1, 2);  // a long one starting
    EXPECT_TRUE(w.Button_cancel->isEnabled());
    w.ShowPaused(true);
    report(1, 950);
    EXPECT_TRUE(w.Button_cancel->isEnabled());
    w.ShowPaused(false);

    // A batch whose first task ends before it reports: from that end on.
    w.DisableCancel();
    end(1);
    EXPECT_TRUE(w.Button_cancel->isEnabled());
    end(2);
    end(-1);
    EXPECT_EQ(Text(w.Button_SP), "Finish");
    EXPECT_FALSE(w.Button_cancel->isEnabled());
    form->Converter().ClearTasks();
}

TEST_F(BatchWindowTest, AfterCancelOnTheStopQuestionBackgroundSendsTheProgramToTheTray)
{
    AddFiles({"long_6s.mp4"});
    form->SystemTrayAvailable = [] { return true; };
    form->show();
    StartBatch([this](TForm_Convert& w) {
        EXPECT_TRUE(w.Button2->isEnabled());
        script->ExpectMessage(kStopQuestionText, mrCancel);
        w.Button_cancelClick(w.Button_cancel);
        EXPECT_TRUE(w.InModalLoop());
        QTest::mouseClick(w.Button2, Qt::LeftButton);
        EXPECT_TRUE(form->InTray());
        form->OpenWindow1Click(form->OpenWindow1);
        script->ExpectMessage(kStopQuestionText, mrOk);
        w.Button_cancelClick(w.Button_cancel);
        return mrNone;
    });
    EXPECT_FALSE(Form_Convert->InModalLoop());
}

// A failure notice waits for its event to return: while it is up the next
// tasks end and their rows show it; the failed task's row does not stay
// "Converting". At the end the window says how many failed, not 100 %.
TEST_F(BatchWindowTest, WhileAFailureNoticeIsUpTheRowsShowTheTruthAndTheEndCountsTheFailures)
{
    // The file without sound cannot become a song.
    AddFiles({"video_only.mp4", "audio.wav", "video_only.mp4"});
    for (int i = 0; i < 3; ++i)
        ApplyProfileTo(Task(i), "MP3 Audio (*.mp3)");
    const std::string notice =
        std::string(kFailureNotice) + "\n" + MediaPath("video_only.mp4") + ": the file holds no sound.";
    int notices = 0;
    bool secondDoneMeanwhile = false;
    std::string failedRowMeanwhile;
    TMessageHandler scripted = SetMessageHandler([&](const TMessage& m) {
        if (m.Text == notice && ++notices == 1) {
            // The box is up: the batch goes on behind it.
            secondDoneMeanwhile = RunEventsUntil([this] { return Task(1).State == "Done"; });
            failedRowMeanwhile = Task(0).State;
        }
        return scripted(m);
    });
    script->ExpectMessage(notice);
    script->ExpectMessage(notice);
    StartBatch([this](TForm_Convert& w) {
        EXPECT_TRUE(RunEventsUntil([&] { return Finished(w) && script->PendingMessages() == 0; }));
        return mrOk;
    });
    SetMessageHandler(scripted);
    EXPECT_TRUE(secondDoneMeanwhile);
    EXPECT_EQ(failedRowMeanwhile, "Ready");
    const TForm_Convert& w = *Form_Convert;
    EXPECT_EQ(GaugeText(w.Main_Gauge), "2 tasks failed");
    EXPECT_EQ(form->TrayIcon1->toolTip().toStdString(), "2 tasks failed");
    EXPECT_EQ(Task(0).State, "Ready");
    EXPECT_EQ(Task(1).State, "Done");
    EXPECT_EQ(Task(2).State, "Ready");
}

// An edit that changes what a converted task would give makes it "Ready", so
// Start converts it again; a dialog left with Cancel changes nothing.
TEST_F(BatchWindowTest, AnEditThatChangesItsOutputMakesADoneTaskReady)
{
    AddFiles({"mpeg4_640x480.mp4"});
    TTaskNode* task = Root(0);
    form->Tree1->SelectOnly(task);
    const auto crop = [this](int left, int result) {
        script->OnModal("Form_crop", [left, result](TForm& f) {
            auto& crop = static_cast<TForm_crop&>(f);
            crop.Timer1Timer(crop.Timer1);
            crop.edit1->setValue(left);
            crop.Timer1Timer(crop.Timer1);
            if (result == mrOk)
                crop.Button_OKClick(crop.Button_OK);
            return result == mrOk ? mrNone : result;
        });
        form->Button_CropClick(form->Button_Crop);
    };
    const auto markerNamed = [task](const char* caption) -> TTaskNode* {
        for (int i = 0; i < task->childCount(); ++i)
            if (task->Child(i)->Data.Caption == caption)
                return task->Child(i);
        return nullptr;
    };
    const struct {
        const char* name;
        std::function<void()> edit;
        const char* state;
    } cases[] = {
        {"a crop left with Cancel", [&] { crop(16, mrCancel); }, "Done"},
        {"a crop", [&] { crop(16, mrOk); }, "Ready"},
        {"the same crop again", [&] { crop(16, mrOk); }, "Done"},
        {"an effect",
         [&] {
             script->OnModal("Form_effect", [](TForm& f) {
                 auto& effect = static_cast<TForm_effect&>(f);
                 effect.Edit1->setValue(-40);
                 effect.Button_OKClick(effect.Button_OK);
                 return mrNone;
             });
             form->button_effectClick(form->button_effect);
         },
         "Ready"},
        {"a clip",
         [&] {
             script->OnModal("Form_clip", [](TForm&) { return mrOk; });
             form->button_clipClick(form->button_clip);
         },
         "Ready"},
        {"the crop turned off", [&] { markerNamed("Crop")->setCheckState(0, Qt::Unchecked); }, "Ready"},
        {"the effect's marker removed",
         [&] {
             form->Tree1->SelectOnly(markerNamed("Effect"));
             form->ZofButton_removeClick(form->ZofButton_remove);
         },
         "Ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        task->Data.State = "Done";
        form->Tree1->SelectOnly(task);
        c.edit();
        EXPECT_EQ(task->Data.State, c.state);
    }
    EXPECT_FALSE(task->Data.HasEffect);
    EXPECT_FALSE(task->Data.HasCrop);
    EXPECT_TRUE(task->Data.HasClip);

    // Start converts it.
    Form_Preferences->ComboBox1->setCurrentIndex(1);  // Exit: closes the window when done
    StartBatch();
    form->Timer_close->stop();
    EXPECT_EQ(task->Data.State, "Done");
    EXPECT_FALSE(std::filesystem::is_empty(OutputFolder()));
}

// A logout sends SIGTERM: the batch stops as the tray's "Exit" stops it,
// without its question, and the output the task was writing is finished:
// it opens, with its index, and holds what was converted.
TEST_F(BatchWindowTest, ASessionEndDuringATaskStopsTheBatchWithItsOutputFinished)
{
    AddFiles({"long_6s.mp4"});
    ApplyProfileTo(Task(0), "MPEG-4 MP4 Video (*.mp4)");
    form->SystemTrayAvailable = [] { return true; };
    form->show();
    TSessionEndSignals sessionEnd;
    ASSERT_TRUE(sessionEnd.Installed());
    sessionEnd.OnSignal = [this](int) { form->EndOnSignal(); };
    form->Converter().SetProgressInterval(100);
    StartBatch([this](TForm_Convert& w) {
        TFFConverter& engine = form->Converter();
        // Held in the middle of the task, so that the signal finds it there.
        EXPECT_TRUE(RunEventsUntil([&] { return GaugeText(w.Gauge).find('%') != std::string::npos; }));
        w.Button_SPClick(w.Button_SP);
        EXPECT_TRUE(RunEventsUntil([&] { return engine.Tasks.Items(0)->PauseHeldEvent->IsSet(); }));
        ::kill(::getpid(), SIGTERM);
        return mrNone;  // the loop runs on until the signal ends it
    });
    EXPECT_FALSE(Form_Convert->InModalLoop());
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_TRUE(script->Messages().empty());  // nothing asked
    EXPECT_NE(Task(0).State, "Done");
    TAVProbe probe;
    ASSERT_TRUE(probe.LoadAVLib(LibAVPath()));
    const std::string output = OutputFolder() + "long_6s_(new).mp4";
    ASSERT_TRUE(probe.LoadFile(output)) << probe.LastErrMsg();
    TFileStreamInfo info;
    probe.GetFileStreamInfo(info);
    EXPECT_GT(info.Duration, 0);
    EXPECT_LT(info.Duration, Task(0).Duration);
}

// The session ends the program as the progress window opens, before the
// window starts the batch: the program ends and no task is converted.
TEST_F(BatchWindowTest, ASessionEndAsTheWindowOpensStartsNoTask)
{
    AddFiles({"mpeg4_mp3.avi"});
    ApplyProfileTo(Task(0), "MPEG-4 MP4 Video (*.mp4)");
    form->show();
    TModalHandler scripted = SetModalHandler([&](TForm& f) -> std::optional<TModalAction> {
        if (f.objectName() != "Form_Convert")
            return scripted(f);
        // Delivered in the window's loop ahead of its first activation.
        QMetaObject::invokeMethod(form.get(), [this] { form->EndOnSignal(); }, Qt::QueuedConnection);
        return std::nullopt;
    });
    form->ZofButton_RUNClick(form->ZofButton_RUN);
    SetModalHandler(scripted);
    EXPECT_FALSE(Form_Convert->InModalLoop());
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_NE(Task(0).State, "Done");
    // The added task opened its output; nothing was written to it.
    for (const auto& entry : std::filesystem::directory_iterator(OutputFolder()))
        EXPECT_EQ(entry.file_size(), 0u) << entry.path();
}

// The session ends the program while the stop question is up, from the
// window's Cancel or from the tray's Exit: the box goes (closing it answers
// Cancel), and the batch stops and the program ends without the answer.
class SessionEndDuringTheQuestionTest : public BatchWindowTest,
                                        public ::testing::WithParamInterface<bool> {};

TEST_P(SessionEndDuringTheQuestionTest, StopsTheBatchWithItsOutputFinished)
{
    const bool fromTray = GetParam();
    AddFiles({"long_6s.mp4"});
    ApplyProfileTo(Task(0), "MPEG-4 MP4 Video (*.mp4)");
    form->SystemTrayAvailable = [] { return true; };
    form->show();
    form->Converter().SetProgressInterval(100);
    TMessageHandler scripted = SetMessageHandler([&](const TMessage& m) {
        form->EndOnSignal();
        scripted(m);
        return mrCancel;
    });
    script->ExpectMessage(kStopQuestionText, mrCancel);
    StartBatch([&](TForm_Convert& w) {
        EXPECT_TRUE(RunEventsUntil([&] { return GaugeText(w.Gauge).find('%') != std::string::npos; }));
        if (fromTray)
            form->Exit2Click(form->Exit2);
        else
            w.Button_cancelClick(w.Button_cancel);
        EXPECT_NE(w.ModalResult(), mrNone);
        // Ends the loop should the window have stayed.
        return w.ModalResult() == mrNone ? mrCancel : mrNone;
    });
    SetMessageHandler(scripted);
    EXPECT_FALSE(Form_Convert->InModalLoop());
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_EQ(script->PendingMessages(), 0u);
    TAVProbe probe;
    ASSERT_TRUE(probe.LoadAVLib(LibAVPath()));
    EXPECT_TRUE(probe.LoadFile(OutputFolder() + "long_6s_(new).mp4")) << probe.LastErrMsg();
}

INSTANTIATE_TEST_SUITE_P(FromEitherQuestion, SessionEndDuringTheQuestionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "TheTraysExit" : "TheWindowsCancel");
                         });

}  // namespace
}  // namespace tessaro::test
