// The batch run and the converter's events: the start command, progress,
// preview frames, the per-frame hook, task ends and the join pass of merge
// groups.
#include "app/Form1.h"

#include <QMetaObject>

#include <filesystem>
#include <optional>
#include <vector>

#include "rules/batch/BatchPlan.h"
#include "rules/batch/MergeTemporaries.h"
#include "rules/batch/BatchProgress.h"
#include "rules/batch/ClipText.h"
#include "rules/batch/FailureNotice.h"
#include "rules/batch/TaskOptions.h"
#include "app/profiles/ProfileCommands.h"
#include "rules/tasks/TaskGlobals.h"
#include "editing/effects/OldFilmLines.h"
#include "editing/pipeline/FrameEffects.h"
#include "media/converter/FFConverter.h"
#include "forms/Form_Convert.h"
#include "forms/Form_Preferences.h"
#include "media/probe/AVProbe.h"
#include "media/sound/CompletionSound.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/WindowPlacement.h"

namespace tessaro {
namespace {

constexpr const char* kMergeErrorText = "          Merge Error!          ";

void RemoveFiles(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        std::error_code error;
        std::filesystem::remove(file, error);
    }
}

// The join pass's scratch record: zero-filled, then each group's numbers.
TTree JoinScratchRecord()
{
    TTree scratch;
    scratch.SourceWidth = scratch.SourceHeight = 0;
    scratch.Volume = 0;
    scratch.Duration = 0;
    scratch.ProfileIndex = 0;
    return scratch;
}

// The group's output settings with its streams copied as they are.
void CopyGroupIntoScratch(const TTree& g, TTree& scratch)
{
    scratch.SourceFile = g.SourceFile;
    scratch.OutputName = g.OutputName;
    scratch.Extension = g.Extension;
    scratch.Width = g.Width;
    scratch.Height = g.Height;
    scratch.VideoBitrate = g.VideoBitrate;
    scratch.FrameRate = g.FrameRate;
    scratch.SampleRate = g.SampleRate;
    scratch.AudioBitrate = g.AudioBitrate;
    scratch.Channels = g.Channels;
    scratch.Interpolation = g.Interpolation;
    scratch.ResizeStyle = g.ResizeStyle;
    scratch.Zoom = g.Zoom;
    scratch.Norm = g.Norm;
    scratch.Volume = g.Volume;
    scratch.FormatTag = g.FormatTag;
    scratch.Formate = g.Formate;
}

// A join task concatenates the parts by stream copy, untouched.
void SetCopyOutput(TTree& scratch)
{
    scratch.State = kStateReady;
    scratch.AspectRatio = "1";
    scratch.IsMergeGroup = scratch.HasEffect = scratch.HasClip = scratch.HasCrop = false;
    scratch.AudioEncoder = scratch.VideoEncoder = "copy";
}

TThreadPriority PriorityOfItem(int item)
{
    static const TThreadPriority kPriorities[] = {TThreadPriority::tpIdle,   TThreadPriority::tpLowest,
                                                  TThreadPriority::tpLower,  TThreadPriority::tpNormal,
                                                  TThreadPriority::tpHigher, TThreadPriority::tpHighest};
    return item >= 0 && item < 6 ? kPriorities[item] : TThreadPriority::tpNormal;
}

std::string FirstOutputFile(TFFConverter& converter, int taskIndex)
{
    TOutputOptions output;
    converter.GetOutputOptions(taskIndex, 0, output);
    return output.FileName;
}

std::string FirstInputFile(TFFConverter& converter, int taskIndex)
{
    if (taskIndex < 0 || taskIndex >= converter.TasksCount())
        return {};
    return converter.Tasks.Items(taskIndex)->PlannedInputName(0);
}

}  // namespace

// ---- option builders ----------------------------------------------------------

namespace {

TTaskOptionContext OptionContextOf(const TForm1& form)
{
    TTaskOptionContext context;
    context.OutputFolder = form.OutputFolder;
    context.ProgramFolder = ProgramFolder();
    context.ClipSpeedMode = Form_Preferences && !Form_Preferences->Choices().ClipMode;
    context.JoinOutputs = form.Batch.JoinOutputs;
    context.JoinPass = form.Batch.JoinPass;
    // No output exists before its task runs: the names the batch gave are taken.
    context.FileExists = [&batch = form.Batch](const std::string& name) {
        return batch.OutputNameReserved(name) || OutputNameOnDisk(name);
    };
    return context;
}

}  // namespace

TInputOptions TForm1::BuildInputOptions() { return tessaro::BuildInputOptions(*CurrentTask, OptionContextOf(*this)); }

TOutputOptions TForm1::BuildOutputOptions()
{
    return tessaro::BuildOutputOptions(*CurrentTask, OptionContextOf(*this));
}

int TForm1::AddTaskInput(int taskIndex, TInputOptions& input, bool first)
{
    if (first)
        return FFConverter->AddTask(input.FileName, &input);
    FFConverter->AddInputFile(taskIndex, input.FileName, &input);
    return taskIndex;
}

bool TForm1::SetTaskOutput(int taskIndex, TOutputOptions& output)
{
    // A member's temporary is this copy's before its name is made (the set-up
    // makes and removes it once, the task makes it for real).
    if (CurrentTask && CurrentTask->IsMergeGroup && mergeTemporaries_)
        mergeTemporaries_->Claim(output.FileName);
    if (!FFConverter->SetOutputFile(taskIndex, output.FileName, &output)) {
        FFConverter->RemoveTask(taskIndex);
        return false;
    }
    Batch.ReserveOutputName(output.FileName);
    Batch.OutputSet(CurrentTask->TaskId, CurrentTask->IsMergeGroup ? &output.FileName : nullptr);
    return true;
}

TTaskNode* TForm1::NodeOfTaskId(int32_t id, bool allLevels) const
{
    std::vector<TTaskNode*> pending;
    for (int i = Tree1->RootCount() - 1; i >= 0; --i)
        pending.push_back(Tree1->RootAt(i));
    while (!pending.empty()) {
        TTaskNode* node = pending.back();
        pending.pop_back();
        if (node->Data.TaskId == id && !node->Data.SourceFile.empty())
            return node;
        if (allLevels)
            for (int c = node->childCount() - 1; c >= 0; --c)
                pending.push_back(node->Child(c));
    }
    return nullptr;
}

// ---- the start command --------------------------------------------------------

void TForm1::BindProgressWindow()
{
    FFConverter->OnProgress = [this](TCustomFFConverter* s, PProgressInfo i) { FFConverterProgress(s, i); };
    FFConverter->OnPreviewBitmap = [this](TCustomFFConverter* s, const TPreviewInfo& i) {
        FFConverterPreviewBitmap(s, i);
    };
    FFConverter->OnCustomHook = [this](TCustomFFConverter* s, PHookInfo i) { FFConverterCustomHook(s, i); };
    FFConverter->OnTerminate = [this](TCustomFFConverter* s, const TTerminateInfo& i) {
        FFConverterTerminate(s, i);
    };
    // An output name taken meanwhile (on a volume that ignores case, "Clip"
    // and "clip" are one name) gives way to the next free one.
    // A merge member's temporary is claimed under its new name before it is made.
    FFConverter->NextOutputName = [temporaries = mergeTemporaries_](const std::string& taken) {
        std::string next = NextFreeOutputName(taken);
        if (temporaries)
            temporaries->Claim(next);
        return next;
    };
    if (!completionSound_)
        completionSound_ = std::make_unique<TCompletionSound>();
    TConvertHooks& hooks = Form_Convert->Hooks;
    hooks.Converter = FFConverter.get();
    hooks.EnableMainWindow = [this](bool enabled) { setEnabled(enabled); };
    hooks.StopConfirmed = [this] { Batch.StopConfirmed(); };
    hooks.Closed = [this] {
        // No join pass follows a closed window, and no pause is left to give.
        Timer_merge->stop();
        Pause1->setEnabled(false);
        RemoveFiles(Batch.Close());
        if (mergeTemporaries_)
            mergeTemporaries_->ReleaseAll();
    };
    // Leaving through the tray's "Exit" closes the window as the tray does.
    hooks.InTray = [this] { return InTray() || exitRequested_; };
    hooks.SendToTray = [this] { SendToTray(); };
    hooks.BackFromTray = [this] {
        if (inTray_)
            OpenWindow1Click(nullptr);
    };
    hooks.SetTrayPauseItem = [this](const std::string& caption, bool enabled) {
        Pause1->setText(QString::fromStdString(caption));
        Pause1->setEnabled(enabled);
    };
    // After the close query that asked has returned: the action may close the window.
    hooks.StopDeclined = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                KeepJoinGoing();
                RunPendingAfterDone();
            },
            Qt::QueuedConnection);
    };
}

std::vector<TBatchRoot> TForm1::BatchRoots() const
{
    std::vector<TBatchRoot> roots;
    for (int r = 0; r < Tree1->RootCount(); ++r) {
        TTaskNode* root = Tree1->RootAt(r);
        TBatchRoot planned{root->Checked(), &root->Data, {}};
        for (int c = 0; c < root->childCount(); ++c)
            planned.Children.push_back(&root->Child(c)->Data);
        roots.push_back(std::move(planned));
    }
    return roots;
}

void TForm1::ZofButton_RUNClick(QObject*)
{
    try {
        FFConverter->ClearTasks();
    } catch (...) {
        return;  // a batch is still working
    }
    if (FFConverter->TasksCount() > 0 || !Form_Convert)
        return;
    BindProgressWindow();
    hookEffects_.clear();
    afterDonePending_ = false;
    Batch.Begin(PlanBatch(BatchRoots()));
    // A join's members start from the first free names: what a join killed
    // midway left goes first, unless a running copy claims it.
    if (!Batch.Plan().Merge_ID_LIST.empty() && mergeTemporaries_)
        mergeTemporaries_->RemoveStale();
    if (!AddPlannedTasks())
        return;
    ZofButton_RUN->setEnabled(false);
    Form_Convert->PrepareBatch();
    if (!PrepareFrameEffects()) {
        UpdateCommands();
        return;
    }
    if (FFConverter->TasksCount() > 0 && !RunBatchModally())
        return;  // the program ends from the tray
    UpdateCommands();
}

bool TForm1::AddPlannedTasks()
{
    // A task that cannot be set up fails alone; the others convert.
    std::vector<TSetupFailure> failures;
    auto failed = [&](const TPlannedTask& planned, bool output, const std::string& file) {
        const std::string& cause = FFConverter->LastErrCause;
        failures.push_back({output, file, cause.empty() ? FFConverter->LastErrMsg : cause});
        Batch.NoteFailure();
        // The group cannot be joined whole.
        if (planned.Group >= 0)
            Batch.MemberFailed(planned.Group);
    };
    const std::vector<TPlannedTask>& tasks = Batch.Plan().Tasks;
    for (size_t p = 0; p < tasks.size(); ++p) {
        const TPlannedTask& planned = tasks[p];
        TTree& root = Tree1->RootAt(planned.Root)->Data;
        TTree& source = planned.Member < 0 ? root : Tree1->RootAt(planned.Root)->Child(planned.Member)->Data;
        CurrentTask = &source;
        TInputOptions input = BuildInputOptions();
        const int index = AddTaskInput(-1, input, true);
        CurrentTask = &root;
        if (planned.Member >= 0) {
            root.SourceWidth = source.SourceWidth;
            root.SourceHeight = source.SourceHeight;
            root.SourcePixelAspect = source.SourcePixelAspect;
        }
        if (index < 0) {
            failed(planned, false, input.FileName);
            continue;
        }
        TOutputOptions output = BuildOutputOptions();
        if (!SetTaskOutput(index, output)) {
            failed(planned, true, output.FileName);
            continue;
        }
        Batch.TaskAdded(index, static_cast<int>(p));
    }
    CurrentTask = nullptr;
    if (failures.empty())
        return true;
    if (FFConverter->TasksCount() == 0) {
        AbandonBatchStart(SetupFailureText(failures));
        return false;
    }
    MessageDlg(SetupFailureText(failures), TMsgKind::mtWarning, TMsgButtons::mbOK);
    return true;
}

bool TForm1::PrepareFrameEffects()
{
    // Old Film reads its overlay from the shared probe while the batch runs.
    SharedProbe->CloseFile();
    probeOpenPath_.clear();
    if (!SharedProbe->LoadFile(ProgramFolder() + "data/oldfilm.dat")) {
        MessageDlg(kRequiredFilesMissingText, TMsgKind::mtWarning, TMsgButtons::mbOK);
        return false;
    }
    overlay_ = std::make_unique<TProbeOverlaySource>(SharedProbe);
    const TOldFilmLineList none;
    hookEffects_.resize(static_cast<size_t>(FFConverter->TasksCount()));
    for (size_t i = 0; i < hookEffects_.size(); ++i)
        if (const TPlannedTask* task = Batch.PlannedTaskAt(static_cast<int>(i)); task && task->Hook.HasEffect)
            hookEffects_[i] = std::make_unique<TTaskFrameEffects>(task->Hook, OldFilmLines ? *OldFilmLines : none,
                                                                  overlay_.get());
    return true;
}

bool TForm1::RunBatchModally()
{
    SetTrayImage(0, "Converting...");
    if (Form_Preferences)
        FFConverter->SetThreadPriority(PriorityOfItem(Form_Preferences->Choices().ThreadMode));
    ProcessMessages();
    // Ended meanwhile (the session ended it): no batch starts.
    if (closed_)
        return false;
    Form_Convert->DisableCancel();
    CentreOnScreen(*Form_Convert);
    Form_Convert->ShowModal();
    if (InTray() || exitRequested_) {
        close();
        return false;
    }
    for (int r = 0; r < Tree1->RootCount(); ++r) {
        TTree& task = Tree1->RootAt(r)->Data;
        if (task.State == kStateConverting || task.State == kStateWaiting)
            task.State = kStateReady;
    }
    Tree1->viewport()->update();
    return true;
}

void TForm1::AbandonBatchStart(const std::string& message)
{
    try {
        FFConverter->ClearTasks();
    } catch (...) {
    }
    Batch.Abandon();
    hookEffects_.clear();
    if (mergeTemporaries_)
        mergeTemporaries_->ReleaseAll();
    MessageDlg(message, TMsgKind::mtWarning, TMsgButtons::mbOK);
}

void TForm1::StartConversion1Click(QObject* sender)
{
    if (ZofButton_RUN->isEnabled())
        ZofButton_RUNClick(sender);
}

// ---- the converter's events ---------------------------------------------------

void TForm1::FFConverterProgress(TCustomFFConverter*, PProgressInfo info)
{
    if (FFConverter->Tag == 0 || !Form_Convert)
        return;
    const int index = info->TaskIndex;
    const int count = FFConverter->TasksCount();
    const std::string clip = ShortenClipText("Current Clip [" + std::to_string(index + 1) + "/" +
                                             std::to_string(count) + "]: " + FirstOutputFile(*FFConverter, index));
    if (const std::optional<int32_t> id = Batch.EngineTaskIds.At(index))
        if (TTaskNode* node = NodeOfTaskId(*id); node && node->Data.State != kStateConverting) {
            node->Data.State = kStateConverting;
            Tree1->viewport()->update();
        }
    const int p = TaskPercent(info->CurrentDuration, info->TotalDuration);
    TForm_Convert& window = *Form_Convert;
    window.ShowTaskProgress(p);
    window.ShowClipText(clip);
    const int o = OverallPercent(index, p, count);
    window.ShowOverallProgress(o);
    SetTrayImage(TrayImageIndex(o), TrayProgressHint(clip, window.ElapsedText(), window.RemainingText(), o));
}

void TForm1::FFConverterPreviewBitmap(TCustomFFConverter*, const TPreviewInfo& info)
{
    if (FFConverter->Tag == 0 || !Form_Convert || !info.Bitmap)
        return;
    try {
        Form_Convert->TakePreviewFrame(*info.Bitmap);
    } catch (...) {
    }
}

void TForm1::FFConverterCustomHook(TCustomFFConverter*, PHookInfo info)
{
    const auto index = static_cast<size_t>(info->TaskIndex);
    if (info->TaskIndex < 0 || index >= hookEffects_.size() || !hookEffects_[index] || !info->Bitmap)
        return;
    hookEffects_[index]->Apply(*info->Bitmap);
}

void TForm1::HandBackFrameEffects(int taskIndex)
{
    const auto index = static_cast<size_t>(taskIndex);
    if (taskIndex < 0 || index >= hookEffects_.size() || !hookEffects_[index])
        return;
    // The dialog and the list read the region a whole-frame effect took
    // from the frames.
    const TTree& copy = hookEffects_[index]->Task();
    if (TTaskNode* node = NodeOfTaskId(copy.TaskId)) {
        node->Data.EffectLeft = copy.EffectLeft;
        node->Data.EffectTop = copy.EffectTop;
        node->Data.EffectRight = copy.EffectRight;
        node->Data.EffectBottom = copy.EffectBottom;
    }
    hookEffects_[index].reset();
}

void TForm1::FFConverterTerminate(TCustomFFConverter*, const TTerminateInfo& info)
{
    // The task's thread is done with its frames, whatever the batch's state.
    HandBackFrameEffects(info.TaskIndex);
    // A name found taken as the task ran gave way to the next free one.
    if (info.TaskIndex >= 0 && info.TaskIndex < FFConverter->TasksCount())
        Batch.OutputTaken(FFConverter->Tasks.Items(info.TaskIndex)->PlannedOutputName(0),
                          FirstOutputFile(*FFConverter, info.TaskIndex));
    if (FFConverter->Tag == 0 || !Form_Convert)
        return;
    TForm_Convert& window = *Form_Convert;
    const int index = info.TaskIndex;
    // A task that failed is not done, whatever it got through.
    const bool finished = info.Finished && !info.Exception;
    if (index >= 0) {
        window.ShowTaskEnded();
        if (info.Exception)
            Batch.NoteFailure();
        else if (!info.Finished)
            Batch.NoteNotConverted();
        Batch.TaskEnded(index, info.Exception);
    }
    if (index >= 0 && finished) {
        window.ShowTaskFinished();
        if (Batch.RemembersOutput(index))
            LastOutputFile = FirstOutputFile(*FFConverter, index);
        if (Form_Preferences && Form_Preferences->Choices().Sound)
            CompletionSound().Play(Form_Preferences->Choices().SoundFile);
    }
    if (const std::optional<int32_t> id = Batch.EngineTaskIds.At(index))
        if (TTaskNode* node = NodeOfTaskId(*id))
            if (const char* state = Batch.EndedState(index, node->Data.IsMergeGroup, finished, info.Exception)) {
                node->Data.State = state;
                Tree1->viewport()->update();
            }
    if (index == -1) {
        if (Batch.AllEnded() == TBatchEnd::beStartJoinPass)
            Timer_merge->start();
        else
            FinishBatch(true);
    }
    // Ending after the join, no one is left to read a notice.
    if (info.Exception && !finishJoinThenEnd_)
        QueueFailureNotice(ConversionFailureText(FailedTaskFile(index), info.Cause));
}

void TForm1::QueueFailureNotice(const std::string& text)
{
    failureNotices_.push_back(text);
    // Shown once this event has returned: the events behind it (the next
    // tasks' ends) reach the rows and the window while the box is up.
    QMetaObject::invokeMethod(this, [this] { ShowFailureNotices(); }, Qt::QueuedConnection);
}

void TForm1::ShowFailureNotices()
{
    // One box at a time; the notices that come meanwhile follow it.
    if (failureNoticeOpen_)
        return;
    failureNoticeOpen_ = true;
    while (!failureNotices_.empty()) {
        const std::string text = failureNotices_.front();
        failureNotices_.pop_front();
        SystemMessageBox(text, ApplicationTitle(), TMsgIcon::miWarning, TMsgButtons::mbOK);
    }
    failureNoticeOpen_ = false;
    RunPendingAfterDone();
}

// The file a failure notice names: the source a task converts, or the
// output a join task was to write.
std::string TForm1::FailedTaskFile(int taskIndex)
{
    if (taskIndex < 0 || taskIndex >= FFConverter->TasksCount())
        return {};
    if (Batch.PlannedTaskAt(taskIndex) == nullptr && Batch.JoinPass)
        return FirstOutputFile(*FFConverter, taskIndex);
    return FirstInputFile(*FFConverter, taskIndex);
}

void TForm1::ShowBatchFinished()
{
    const int failed = Batch.FailedCount(), notConverted = Batch.NotConvertedCount();
    Form_Convert->ShowBatchFinished(failed, notConverted);
    FFConverter->Tag = 0;
    SetTrayImage(10, failed + notConverted > 0 ? FailedTasksText(failed, notConverted) : "100 % Processed");
    Pause1->setEnabled(false);
    Tree1->viewport()->update();
    UpdateCommands();
}

void TForm1::FinishBatch(bool withAfterDone)
{
    ShowBatchFinished();
    if (finishJoinThenEnd_) {
        EndAfterJoin();
        return;
    }
    // Never after the user stopped the batch; after an open failure notice
    // or the stop question (which may yet stop it).
    if (!withAfterDone || Batch.UserStopped())
        return;
    afterDonePending_ = true;
    RunPendingAfterDone();
}

void TForm1::RunPendingAfterDone()
{
    if (!afterDonePending_ || failureNoticeOpen_ || !failureNotices_.empty() ||
        (Form_Convert && Form_Convert->AskingToStop()))
        return;
    afterDonePending_ = false;
    if (!Batch.UserStopped())
        RunAfterDoneAction();
}

void TForm1::ReleaseLastBatch()
{
    try {
        FFConverter->ClearTasks();
    } catch (...) {
        // A batch still works: its tasks stay.
    }
}

// ---- the join pass ------------------------------------------------------------

void TForm1::Timer_mergeTimer(QObject*)
{
    // A held batch starts no new pass: paused, or the stop question is up.
    if (Form_Convert && (Form_Convert->Paused() || Form_Convert->AskingToStop()))
        return;  // tried again in 500 ms
    try {
        FFConverter->ClearTasks();
    } catch (...) {
        return;  // still working: again in 500 ms
    }
    Timer_merge->stop();
    hookEffects_.clear();  // join tasks copy streams: no frame reaches the hook
    TTree scratch = JoinScratchRecord();
    CurrentTask = &scratch;
    for (const TJoinGroup& group : Batch.JoinGroups())
        if (!AddJoinTask(group, scratch)) {
            AbandonJoinPass();
            return;
        }
    CurrentTask = nullptr;
    Batch.JoinPassReady();
    // Nothing left to join: the batch ends here.
    if (FFConverter->TasksCount() == 0) {
        FinishBatch(true);
        return;
    }
    FFConverter->SetPreviewBitmap(false);
    Form_Convert->PrepareJoinPass();
    FFConverter->StartTask(1);
}

bool TForm1::AddJoinTask(const TJoinGroup& group, TTree& scratch)
{
    int index = -1;
    if (group.Join)
        for (size_t f = 0; f < group.Files.size(); ++f) {
            scratch.TaskId = TakeTaskId();
            scratch.SourceFile = scratch.OutputName = group.Files[f];
            TInputOptions input = BuildInputOptions();
            if (f == 0)
                index = AddTaskInput(-1, input, true);
            else if (index >= 0)
                AddTaskInput(index, input, false);
        }
    if (index < 0) {
        // A group that lost a member is not joined; its parts go now.
        RemoveFiles(group.Files);
        return true;
    }
    Batch.JoinGroupBegins();
    if (TTaskNode* node = NodeOfTaskId(group.GroupId, true))
        CopyGroupIntoScratch(node->Data, scratch);
    SetCopyOutput(scratch);
    TOutputOptions output = BuildOutputOptions();
    if (!SetTaskOutput(index, output))
        return false;
    Batch.GroupJoined(group.GroupId);
    return true;
}

void TForm1::AbandonJoinPass()
{
    if (!finishJoinThenEnd_)
        MessageDlg(kMergeErrorText, TMsgKind::mtWarning, TMsgButtons::mbOK);
    CurrentTask = nullptr;
    ShowBatchFinished();
    Batch.JoinFailed();
    if (finishJoinThenEnd_)
        exitRequested_ = true;
    Form_Convert->Close();
}

void TForm1::Timer_closeTimer(QObject*)
{
    Timer_close->stop();
    close();
}

}  // namespace tessaro
