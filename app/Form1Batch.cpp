// The batch run and the converter's events: the start command, progress,
// preview frames, the per-frame hook, task ends and the join pass of merge
// groups.
#include "app/Form1.h"

#include <filesystem>

#include "rules/batch/BatchProgress.h"
#include "rules/batch/ClipText.h"
#include "rules/batch/TaskOptions.h"
#include "app/profiles/ProfileCommands.h"
#include "rules/tasks/TaskGlobals.h"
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

constexpr const char* kCannotCreateOutputText =
    "Can not creating output file. \nPlease check disk space or operating authority, and select a new output folder.";
constexpr const char* kConversionFailedText =
    "Current file can not be conversion! Please modify its profile settings.\nTip: If your video does not contain "
    "sound, so the video can not be conversion.";
constexpr const char* kMergeErrorText = "          Merge Error!          ";
// The line that closes each group in MergeTemp.
const QString kGroupEnd = " ";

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

}  // namespace

// ---- option builders ----------------------------------------------------------

namespace {

TTaskOptionContext OptionContextOf(const TForm1& form)
{
    TTaskOptionContext context;
    context.OutputFolder = form.video_name1->text().toStdString();
    context.ProgramFolder = ProgramFolder();
    context.ClipSpeedMode = Form_Preferences && !Form_Preferences->Choices().ClipMode;
    context.JoinOutputs = form.JoinOutputs;
    context.JoinPass = form.JoinPass;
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
    if (!FFConverter->SetOutputFile(taskIndex, output.FileName, &output)) {
        FFConverter->RemoveTask(taskIndex);
        return false;
    }
    if (!JoinPass)
        EngineTaskIds.Add(std::to_string(CurrentTask->TaskId));
    if (CurrentTask->IsMergeGroup)
        MergeTemp->addItem(QString::fromStdString(output.FileName));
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
    if (!completionSound_)
        completionSound_ = std::make_unique<TCompletionSound>();
    TConvertHooks& hooks = Form_Convert->Hooks;
    hooks.Converter = FFConverter.get();
    hooks.EnableMainWindow = [this](bool enabled) { setEnabled(enabled); };
    hooks.StopConfirmed = [this] {
        JoinPass = true;
        userStopped_ = true;
    };
    hooks.Closed = [this] {
        for (int i = 0; i < MergeTemp->count(); ++i) {
            const QString line = MergeTemp->item(i)->text();
            if (line != kGroupEnd) {
                std::error_code error;
                std::filesystem::remove(line.toStdString(), error);
            }
        }
        MergeTemp->clear();
        Merge_ID_LIST->clear();
        JoinPass = false;
        JoinOutputs = false;
    };
    hooks.InTray = [this] { return InTray(); };
    hooks.SendToTray = [this] { SendToTray(); };
    hooks.SetTrayPauseItem = [this](const std::string& caption, bool enabled) {
        Pause1->setText(QString::fromStdString(caption));
        Pause1->setEnabled(enabled);
    };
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
    EngineTaskIds.Clear();
    MergeTemp->clear();
    Merge_ID_LIST->clear();
    hookIds_.clear();
    hookRecords_.clear();
    memberGroups_.clear();
    groupFailed_.clear();
    userStopped_ = false;
    afterDonePending_ = false;

    for (int r = 0; r < Tree1->RootCount(); ++r) {
        TTaskNode* root = Tree1->RootAt(r);
        TTree& task = root->Data;
        if (!root->Checked() || task.ProfileName == kNoText || task.State == kStateDone)
            continue;
        hookRecords_[task.TaskId] = &task;
        if (task.IsMergeGroup) {
            const int group = static_cast<int>(groupFailed_.size());
            groupFailed_.push_back(false);
            Merge_ID_LIST->addItem(QString::number(task.TaskId));
            for (int c = 0; c < root->childCount(); ++c) {
                TTaskNode* member = root->Child(c);
                if (member->Data.Caption == kEffectMarker)
                    continue;
                CurrentTask = &member->Data;
                TInputOptions input = BuildInputOptions();
                const int index = AddTaskInput(-1, input, true);
                CurrentTask = &task;
                task.SourceWidth = member->Data.SourceWidth;
                task.SourceHeight = member->Data.SourceHeight;
                if (index < 0) {
                    // Skipped without a message; the group cannot be joined whole.
                    groupFailed_[group] = true;
                    continue;
                }
                TOutputOptions output = BuildOutputOptions();
                if (!SetTaskOutput(index, output)) {
                    AbandonBatchStart(kCannotCreateOutputText);
                    return;
                }
                memberGroups_.resize(static_cast<size_t>(index) + 1, -1);
                memberGroups_[static_cast<size_t>(index)] = group;
                hookIds_.resize(static_cast<size_t>(index) + 1, 0);
                hookIds_[static_cast<size_t>(index)] = task.TaskId;
            }
            MergeTemp->addItem(kGroupEnd);
        } else {
            CurrentTask = &task;
            TInputOptions input = BuildInputOptions();
            const int index = AddTaskInput(-1, input, true);
            if (index < 0) {
                AbandonBatchStart(kCannotCreateOutputText);
                return;
            }
            TOutputOptions output = BuildOutputOptions();
            if (!SetTaskOutput(index, output)) {
                AbandonBatchStart(kCannotCreateOutputText);
                return;
            }
            memberGroups_.resize(static_cast<size_t>(index) + 1, -1);
            hookIds_.resize(static_cast<size_t>(index) + 1, 0);
            hookIds_[static_cast<size_t>(index)] = task.TaskId;
        }
    }

    ZofButton_RUN->setEnabled(false);
    Form_Convert->PrepareBatch();

    // Old Film reads its overlay from the shared probe while the batch runs.
    SharedProbe->CloseFile();
    probeOpenPath_.clear();
    if (!SharedProbe->LoadFile(ProgramFolder() + "data/oldfilm.dat")) {
        MessageDlg(kRequiredFilesMissingText, TMsgKind::mtWarning, TMsgButtons::mbOK);
        UpdateCommands();
        return;
    }
    overlay_ = std::make_unique<TProbeOverlaySource>(SharedProbe);

    if (FFConverter->TasksCount() > 0) {
        SetTrayImage(0, "Converting...");
        if (Form_Preferences)
            FFConverter->SetThreadPriority(PriorityOfItem(Form_Preferences->Choices().ThreadMode));
        ProcessMessages();
        Form_Convert->DisableCancel();
        CentreOnScreen(*Form_Convert);
        Form_Convert->ShowModal();
        if (InTray()) {
            close();
            return;
        }
        for (int r = 0; r < Tree1->RootCount(); ++r) {
            TTree& task = Tree1->RootAt(r)->Data;
            if (task.State == kStateConverting || task.State == kStateWaiting)
                task.State = kStateReady;
        }
        Tree1->viewport()->update();
    }
    UpdateCommands();
}

void TForm1::AbandonBatchStart(const char* message)
{
    // Every added task holds its input and output open: with the descriptors
    // used up the window could not even draw the warning.
    try {
        FFConverter->ClearTasks();
    } catch (...) {
    }
    EngineTaskIds.Clear();
    MergeTemp->clear();
    Merge_ID_LIST->clear();
    hookIds_.clear();
    hookRecords_.clear();
    memberGroups_.clear();
    groupFailed_.clear();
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
    if (index < EngineTaskIds.Count())
        if (TTaskNode* node = NodeOfTaskId(std::stoi(EngineTaskIds[index]))) {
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
        Form_Convert->DrawPreviewFitted(*info.Bitmap);
    } catch (...) {
    }
}

void TForm1::FFConverterCustomHook(TCustomFFConverter*, PHookInfo info)
{
    const auto index = static_cast<size_t>(info->TaskIndex);
    if (info->TaskIndex < 0 || index >= hookIds_.size() || !info->Bitmap)
        return;
    const auto found = hookRecords_.find(hookIds_[index]);
    if (found == hookRecords_.end() || !found->second->HasEffect)
        return;
    // A context of the task's own (each batch has an overlay source of its own).
    if (!hookEffects_ || hookEffectsTask_ != info->TaskIndex || hookEffects_->Overlay() != overlay_.get()) {
        hookEffects_.reset();
        hookEffects_ = std::make_unique<TFrameEffectsContext>(overlay_.get());
        hookEffectsTask_ = info->TaskIndex;
    }
    ApplyFrameEffects(*info->Bitmap, *found->second, *hookEffects_);
}

void TForm1::FFConverterTerminate(TCustomFFConverter*, const TTerminateInfo& info)
{
    if (FFConverter->Tag == 0 || !Form_Convert)
        return;
    TForm_Convert& window = *Form_Convert;
    const int index = info.TaskIndex;
    if (index >= 0 && info.Finished) {
        window.ShowTaskFinished();
        LastOutputFile = FirstOutputFile(*FFConverter, index);
        if (index < EngineTaskIds.Count())
            if (TTaskNode* node = NodeOfTaskId(std::stoi(EngineTaskIds[index]))) {
                node->Data.State = node->Data.IsMergeGroup && !JoinPass ? kStateWaiting : kStateDone;
                Tree1->viewport()->update();
            }
        if (Form_Preferences && Form_Preferences->Choices().Sound)
            CompletionSound().Play(Form_Preferences->Choices().SoundFile);
    }
    if (index >= 0 && info.Exception && !JoinPass && static_cast<size_t>(index) < memberGroups_.size() &&
        memberGroups_[static_cast<size_t>(index)] >= 0)
        groupFailed_[static_cast<size_t>(memberGroups_[static_cast<size_t>(index)])] = true;
    if (index == -1) {
        if (MergeTemp->count() > 0 && !JoinPass)
            Timer_merge->start();
        else
            FinishBatch(true);
    }
    if (info.Exception) {
        ++failureNoticesOpen_;
        SystemMessageBox(kConversionFailedText, ApplicationTitle(), TMsgIcon::miWarning, TMsgButtons::mbOK);
        --failureNoticesOpen_;
        // The batch ended while the notice was open: its action waited for it.
        if (failureNoticesOpen_ == 0 && afterDonePending_) {
            afterDonePending_ = false;
            RunAfterDoneAction();
        }
    }
}

void TForm1::ShowBatchFinished()
{
    Form_Convert->ShowBatchFinished();
    FFConverter->Tag = 0;
    SetTrayImage(10, "100 % Processed");
    Pause1->setEnabled(false);
    Tree1->viewport()->update();
    UpdateCommands();
}

void TForm1::FinishBatch(bool withAfterDone)
{
    ShowBatchFinished();
    // Never after the user stopped the batch; after an open failure notice.
    if (!withAfterDone || userStopped_)
        return;
    if (failureNoticesOpen_ > 0)
        afterDonePending_ = true;
    else
        RunAfterDoneAction();
}

// ---- the join pass ------------------------------------------------------------

void TForm1::Timer_mergeTimer(QObject*)
{
    try {
        FFConverter->ClearTasks();
    } catch (...) {
        return;  // still working: again in 500 ms
    }
    Timer_merge->stop();
    TTree scratch;
    scratch.SourceWidth = scratch.SourceHeight = 0;
    scratch.Volume = 0;
    scratch.Duration = 0;
    scratch.ProfileIndex = 0;
    CurrentTask = &scratch;
    TStringList joinedIds;
    int group = 0;
    int index = -1;
    bool first = true;
    std::vector<std::string> groupFiles;
    for (int i = 0; i < MergeTemp->count(); ++i) {
        const std::string line = MergeTemp->item(i)->text().toStdString();
        const bool failed = group < static_cast<int>(groupFailed_.size()) && groupFailed_[group];
        if (line != kGroupEnd.toStdString()) {
            groupFiles.push_back(line);
            if (failed)
                continue;
            scratch.TaskId = TakeTaskId();
            scratch.SourceFile = scratch.OutputName = line;
            TInputOptions input = BuildInputOptions();
            if (first)
                index = AddTaskInput(-1, input, true);
            else if (index >= 0)
                AddTaskInput(index, input, false);
            first = false;
            continue;
        }
        const int id = group < Merge_ID_LIST->count() ? Merge_ID_LIST->item(group)->text().toInt() : -1;
        ++group;
        const bool hasInput = !first && index >= 0;
        first = true;
        if (failed || !hasInput) {
            // A group that lost a member is not joined; its parts go now.
            for (const std::string& file : groupFiles) {
                std::error_code error;
                std::filesystem::remove(file, error);
            }
            groupFiles.clear();
            if (hasInput)
                FFConverter->RemoveTask(index);
            index = -1;
            continue;
        }
        groupFiles.clear();
        JoinOutputs = true;
        JoinPass = true;
        if (TTaskNode* node = NodeOfTaskId(id, true)) {
            const TTree& g = node->Data;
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
        scratch.State = kStateReady;
        scratch.AspectRatio = "1";
        scratch.IsMergeGroup = scratch.HasEffect = scratch.HasClip = scratch.HasCrop = false;
        scratch.AudioEncoder = scratch.VideoEncoder = "copy";
        TOutputOptions output = BuildOutputOptions();
        if (!SetTaskOutput(index, output)) {
            MessageDlg(kMergeErrorText, TMsgKind::mtWarning, TMsgButtons::mbOK);
            CurrentTask = nullptr;
            ShowBatchFinished();
            Merge_ID_LIST->clear();
            Form_Convert->Close();
            return;
        }
        joinedIds.Add(std::to_string(id));
        index = -1;
    }
    CurrentTask = nullptr;
    EngineTaskIds = joinedIds;
    Merge_ID_LIST->clear();
    JoinPass = true;
    // Nothing left to join: the batch ends here.
    if (FFConverter->TasksCount() == 0) {
        FinishBatch(true);
        return;
    }
    FFConverter->SetPreviewBitmap(false);
    Form_Convert->PrepareJoinPass();
    FFConverter->StartTask(1);
}

void TForm1::Timer_closeTimer(QObject*)
{
    Timer_close->stop();
    close();
}

}  // namespace tessaro
