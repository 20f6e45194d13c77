// The editing commands: effect, clip, crop, merge and information.
#include "app/Form1.h"

#include <array>
#include <set>
#include <tuple>

#include "rules/texts/TimeTexts.h"
#include "rules/panel/PanelValues.h"
#include "app/profiles/ProfileCommands.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/MergeLists.h"
#include "rules/tasks/TaskGlobals.h"
#include "rules/tasks/TaskRecord.h"
#include "rules/clip/ClipTrack.h"
#include "rules/merge/MergePlan.h"
#include "editing/merge/MergeDialog.h"
#include "editing/clip/ClipDialog.h"
#include "editing/crop/CropDialog.h"
#include "editing/effect/EffectDialog.h"
#include "forms/Form_info.h"
#include "media/player/FFPlayer.h"
#include "media/probe/AVProbe.h"
#include "platform/core/MainThread.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/ModalResult.h"
#include "platform/core/ProgramFolder.h"

namespace tessaro {

namespace {

// What the probe reads of a file; only the path when it cannot open it.
TProbeFacts ReadFacts(TAVProbe& probe, const std::string& path)
{
    // The record starts with only the path, and every other field keeps its default unless the
    // probe opens the file, so an unreadable file still yields a record that carries its path.
    TProbeFacts facts;
    facts.Path = path;
    // Any exception from the probe is swallowed and leaves whatever fields were filled before it.
    // CloseFile below runs in every case, so the probe never stays open on this file.
    try {
        if (probe.LoadFile(path)) {
            probe.GetFileInfoText(facts.InfoText);
            TFileStreamInfo file;
            probe.GetFileStreamInfo(file);
            facts.Duration = file.Duration;
            facts.AudioStreams = probe.AudioStreamCount();
            facts.VideoStreams = probe.VideoStreamCount();
            // Size, rotation and aspect are read only when there is at least one video stream; an
            // audio-only file keeps their defaults.
            if (facts.VideoStreams > 0) {
                TVideoStreamInfo video;
                probe.GetVideoStreamInfo(video);
                facts.Width = video.Width;
                facts.Height = video.Height;
                facts.Rotation = video.Rotation;
                facts.DisplayAspectRatio = video.DisplayAspectRatio;
            }
        }
    } catch (...) {
    }
    probe.CloseFile();
    return facts;
}

// Builds a full task record through NewTaskRecord, then copies only the source, caption, texts,
// stream flags, size, pixel aspect and duration into a fresh record. A merge member therefore
// carries none of the profile or output fields a standalone task gets.
TTree MemberRecord(const TProbeFacts& facts, int32_t id)
{
    const TTree file = NewTaskRecord(facts, id);
    TTree m;
    m.SourceFile = file.SourceFile;
    m.Caption = file.Caption;
    m.TaskId = id;
    m.DurationText = file.DurationText;
    m.SizeText = file.SizeText;
    m.HasAudio = file.HasAudio;
    m.HasVideo = file.HasVideo;
    m.SourceWidth = file.SourceWidth;
    m.SourceHeight = file.SourceHeight;
    m.SourcePixelAspect = file.SourcePixelAspect;
    m.Duration = file.Duration;
    m.Volume = -1;
    return m;
}

// A group with no saved record: its source and output name are both the merged item's name, and
// its caption is that name's file part. Empty profile texts and index -1 leave it without a
// profile.
TTree NewGroupRecord(const TMergedItem& item)
{
    TTree g;
    g.TaskId = item.Id;
    g.SourceFile = g.OutputName = item.Name;
    g.Caption = FileNameOf(item.Name);
    g.IsMergeGroup = true;
    g.HasAudio = false;
    g.ProfileName = g.EstimatedSize = g.State = kNoText;
    g.ProfileIndex = -1;
    g.Volume = -1;
    return g;
}

// Whether two records of a task would convert alike as far as the effect,
// clip and crop commands go: only the values a marker turns on count.
bool SameEffect(const TTree& a, const TTree& b)
{
    // Records that differ in HasEffect differ; when both have it off, any leftover amounts are
    // ignored.
    if (a.HasEffect != b.HasEffect)
        return false;
    if (!a.HasEffect)
        return true;
    const auto amounts = [](const TTree& t) {
        return std::array{t.Brightness, t.Mosaic, t.Contrast, t.Saturation, t.Blur, t.Sharpen,
                          t.Emboss,     t.Noise,  t.OldFilm,  t.Red,        t.Green, t.Blue};
    };
    // The twelve amounts are compared element by element as arrays, together with the whole-frame
    // flag.
    if (amounts(a) != amounts(b) || a.EffectWholeFrame != b.EffectWholeFrame)
        return false;
    // A whole-frame effect takes its region from the frames.
    return a.EffectWholeFrame || std::tie(a.EffectLeft, a.EffectTop, a.EffectRight, a.EffectBottom) ==
                                     std::tie(b.EffectLeft, b.EffectTop, b.EffectRight, b.EffectBottom);
}

bool SameClip(const TTree& a, const TTree& b)
{
    // The range counts only when both records have a clip, so two records without one match even
    // if ClipStart or ClipEnd differ.
    return a.HasClip == b.HasClip && (!a.HasClip || (a.ClipStart == b.ClipStart && a.ClipEnd == b.ClipEnd));
}

bool SameCrop(const TTree& a, const TTree& b)
{
    // As with the clip, the four edges are compared only when both records have a crop.
    return a.HasCrop == b.HasCrop &&
           (!a.HasCrop || std::tie(a.CropLeft, a.CropRight, a.CropTop, a.CropBottom) ==
                              std::tie(b.CropLeft, b.CropRight, b.CropTop, b.CropBottom));
}

// The task of the first selected node; null with none.
TTaskNode* SelectedTaskNode(const TTaskTree& tree)
{
    // Root() turns a selected marker or detail line into the task it belongs to.
    TTaskNode* node = tree.FirstSelected();
    return node ? node->Root() : nullptr;
}

// Replaces the task's marker node of this caption by a new, checked one with
// the given lines, selected and expanded.
void PutMarkerNode(TTaskTree& tree, TTaskNode* task, const std::string& caption,
                   const std::vector<std::string>& lines)
{
    // The walk goes backwards so that deleting a child does not shift the indices still to visit.
    // Every child with this caption goes, so at most one such marker remains.
    for (int i = task->childCount() - 1; i >= 0; --i)
        if (task->Child(i)->Data.Caption == caption)
            delete task->Child(i);
    // The marker is added with true and its detail lines with false, matching the checked marker
    // described above.
    TTaskNode* marker = tree.AddChild(task, MarkerRecord(caption), true);
    tree.clearSelection();
    tree.SelectOnly(marker);
    for (const std::string& line : lines)
        tree.AddChild(marker, MarkerRecord(line), false);
    marker->setExpanded(true);
}

}  // namespace

void TForm1::AfterOutputEdit(TTree& task, const TTree& before)
{
    // When none of the three edits changed anything, the task's state is left as it was.
    if (SameEffect(task, before) && SameClip(task, before) && SameCrop(task, before))
        return;
    // As a profile change does; a task without a profile is never converted.
    if (task.ProfileIndex >= 0 && task.State != kStateReady) {
        // A task with a profile goes back to ready, and the tree is repainted to show the new
        // state.
        task.State = kStateReady;
        Tree1->viewport()->update();
    }
}

void TForm1::button_effectClick(QObject*)
{
    // Only a video task that is not a merge group can take an effect.
    TTaskNode* node = SelectedTaskNode(*Tree1);
    if (!node || node->Data.IsMergeGroup || !node->Data.HasVideo || !Form_effect)
        return;
    // The shared probe is closed and probeOpenPath_ cleared, so the remembered path does not name
    // a file the probe no longer holds. The data file must then load; if it fails, a warning shows
    // and nothing else changes.
    SharedProbe->CloseFile();
    probeOpenPath_.clear();
    if (!SharedProbe->LoadFile(ProgramFolder() + "data/oldfilm.dat")) {
        MessageDlg(kRequiredFilesMissingText, TMsgKind::mtWarning, TMsgButtons::mbOK);
        return;
    }
    CurrentTask = &node->Data;
    // The copy is taken before the dialog shows, so AfterOutputEdit can compare the edited record
    // against it.
    const TTree before = node->Data;
    if (Form_effect->ShowModal() != mrOk)
        return;
    TTree& task = node->Data;
    // HasEffect is set only on OK, and the marker with its detail lines is rebuilt from the task's
    // current amounts.
    task.HasEffect = true;
    PutMarkerNode(*Tree1, node, kEffectMarker, EffectDetailLines(task));
    AfterOutputEdit(task, before);
}

void TForm1::Effects1Click(QObject*)
{
    // Menu entries act only while the button is enabled, so they cannot run the command when the
    // button could not.
    if (button_effect->isEnabled())
        button_effectClick(button_effect);
}

void TForm1::Effect1Click(QObject*)
{
    if (button_effect->isEnabled())
        button_effectClick(button_effect);
}

void TForm1::button_clipClick(QObject*)
{
    TTaskNode* root = SelectedRoot();
    if (!root || !Form_clip)
        return;
    // CurrentTask is set before the merge-group check, so it points at the group's record even
    // when the command returns there.
    CurrentTask = &root->Data;
    if (root->Data.IsMergeGroup)
        return;
    TTree& task = root->Data;
    Form_clip->SourcePath = task.SourceFile;
    Form_clip->Player = FFPlayer.get();
    Form_clip->MainWindow = this;
    // Playback is stopped before the dialog gets the shared player.
    FFPlayer->Stop(true);
    // Cancel gives the task back the range it had.
    const TTree before = task;
    // Only the start and end are restored on cancel; no other field of the task is put back.
    const int64_t start = task.ClipStart, end = task.ClipEnd;
    // ClipPlayer names the dialog only while it is shown and is cleared as soon as it closes.
    ClipPlayer = Form_clip;
    const int result = Form_clip->ShowModal();
    ClipPlayer = nullptr;
    setEnabled(true);
    if (result != mrOk) {
        task.ClipStart = start;
        task.ClipEnd = end;
        return;
    }
    // A range of 0 to 0 means nothing was chosen. The command then returns with HasClip, the
    // marker and the task's state all untouched.
    if (task.ClipStart == 0 && task.ClipEnd == 0)
        return;
    task.HasClip = true;
    // The estimate uses the clip length, not the whole file: a start of 10000 and an end of 70000
    // gives 60000.
    task.EstimatedSize = EstimatedSizeText(task.ClipEnd - task.ClipStart, task.AudioBitrate, task.VideoBitrate);
    const auto clipLines = ClipDetailLines(task.ClipStart, task.ClipEnd);
    PutMarkerNode(*Tree1, root, kClipMarker, {clipLines.begin(), clipLines.end()});
    AfterOutputEdit(task, before);
    Tree1->viewport()->update();
}

void TForm1::Clip1Click(QObject* sender)
{
    if (button_clip->isEnabled())
        button_clipClick(sender);
}

void TForm1::AddClip1Click(QObject* sender)
{
    if (button_clip->isEnabled())
        button_clipClick(sender);
}

void TForm1::Button_CropClick(QObject*)
{
    TTaskNode* node = SelectedTaskNode(*Tree1);
    if (!node || node->Data.IsMergeGroup || !node->Data.HasVideo || !Form_crop)
        return;
    CurrentTask = &node->Data;
    // Playback is stopped through the stop button's own handler before the crop dialog opens.
    ZofButton_stopClick(ZofButton_stop);
    const TTree before = node->Data;
    if (Form_crop->ShowModal() != mrOk)
        return;
    TTree& task = node->Data;
    // OK stores the edges even when no crop follows: a crop in use takes them.
    if (Form_crop->CroppedWidth() > 0 && Form_crop->CroppedHeight() > 0) {
        task.HasCrop = true;
        // The area is right minus left by bottom minus top: edges 100, 740, 60, 420 show "640 X
        // 360".
        PutMarkerNode(*Tree1, node, kCropMarker,
                      {"Left = " + std::to_string(task.CropLeft), "Right   = " + std::to_string(task.CropRight),
                       "Top = " + std::to_string(task.CropTop), "Bottom = " + std::to_string(task.CropBottom),
                       "Cropped area size = " + std::to_string(task.CropRight - task.CropLeft) + " X " +
                           std::to_string(task.CropBottom - task.CropTop)});
    }
    // This runs even without a new crop, so changed edges on a task that already has HasCrop still
    // set it back to ready.
    AfterOutputEdit(task, before);
}

// Unlike the other menu entries, these two call the command without checking whether its button is
// enabled.
void TForm1::Crop1Click(QObject*) { Button_CropClick(Button_Crop); }
void TForm1::AddCrop1Click(QObject*) { Button_CropClick(Button_Crop); }

void TForm1::button_mergeClick(QObject*)
{
    if (!Form_Merge)
        return;
    Tree1->clearSelection();
    TMergePlan plan;
    if (MergeGroupRecords)
        MergeGroupRecords->clear();
    // Each plain task becomes a single entry, and each group becomes an item holding a copy of its
    // record.
    for (int i = 0; i < Tree1->RootCount(); ++i) {
        const TTaskNode* root = Tree1->RootAt(i);
        if (!root->Data.IsMergeGroup) {
            plan.Singles.push_back({root->Data.SourceFile, root->Data.TaskId});
            continue;
        }
        TMergedItem item;
        item.Name = root->Data.SourceFile;
        item.Id = root->Data.TaskId;
        item.Saved = root->Data;
        // A group's members are its children before its effect marker; AddMergedGroup puts that
        // marker after the members, so stopping there keeps it out of the list.
        for (int c = 0; c < root->childCount() && root->Child(c)->Data.Caption != kEffectMarker; ++c)
            item.Members.push_back({root->Child(c)->Data.SourceFile, root->Child(c)->Data.TaskId});
        if (MergeGroupRecords)
            MergeGroupRecords->push_back(item);
        plan.Items.push_back(std::move(item));
    }
    TForm_Merge& dialog = *Form_Merge;
    dialog.Plan = std::move(plan);
    dialog.ShowSingles();
    dialog.ShowItems();
    dialog.ShowMembers();
    // The dialog treats an empty string as readable. Otherwise it gets the probe's last error, a
    // fallback sentence when that error is empty, or the exception's text; the probe is closed in
    // each case.
    dialog.UnreadableReason = [this](const std::string& path) -> std::string {
        probeOpenPath_.clear();
        std::string reason;
        try {
            if (!probe_->LoadFile(path))
                reason = probe_->LastErrMsg().empty() ? path + ": the file cannot be read." : probe_->LastErrMsg();
        } catch (const std::exception& e) {
            reason = e.what();
        }
        probe_->CloseFile();
        return reason;
    };
    if (dialog.ShowModal() != mrOk)
        return;
    // The tree changes only on OK; cancel leaves every task as it was.
    RebuildMergeGroups(dialog.Plan);
}

void TForm1::RebuildMergeGroups(const TMergePlan& plan)
{
    TAddingScope adding(*this);
    Busy = true;
    CurrentTask = nullptr;
    probeOpenPath_.clear();
    // This deletes every root whose id is not a single in the plan, including every group, so all
    // groups are rebuilt below.
    const std::set<int32_t> kept = KeepSingleTasks(plan);
    // Members that stand alone again come back as new tasks with their ids.
    for (const TMergeEntry& e : plan.Singles) {
        if (kept.count(e.Id))
            continue;
        const TProbeFacts facts = ReadFacts(*probe_, e.Path);
        // Events run while files are probed one by one, which is why closed_ is checked after each
        // one.
        ProcessMessages();
        // The program ended meanwhile: the list is left as it is.
        if (closed_) {
            Busy = false;
            return;
        }
        TTaskNode* node = Tree1->AddRoot(NewTaskRecord(facts, e.Id));
        Label7->setText(QString::fromStdString(TotalTimeTextOf(facts.InfoText)));
        Tree1->SelectOnly(node);
        // Each re-added single is selected alone before the default profile is applied, the same
        // order AddMergedGroup uses for a new group.
        ApplyProfile(DefaultProfile);
    }
    for (const TMergedItem& item : plan.Items)
        AddMergedGroup(item);
    Busy = false;
    Tree1->viewport()->update();
    UpdateCommands();
}

std::set<int32_t> TForm1::KeepSingleTasks(const TMergePlan& plan)
{
    // The single files that stay single keep their place; everything else goes.
    std::set<int32_t> singles;
    for (const TMergeEntry& e : plan.Singles)
        singles.insert(e.Id);
    std::set<int32_t> kept;
    // Roots are walked backwards so deleting one leaves the indices still to visit valid.
    for (int i = Tree1->RootCount() - 1; i >= 0; --i) {
        TTaskNode* root = Tree1->RootAt(i);
        if (singles.count(root->Data.TaskId))
            kept.insert(root->Data.TaskId);
        else
            delete root;
    }
    return kept;
}

void TForm1::AddMergedGroup(const TMergedItem& item)
{
    TTree record;
    // A restored group keeps its settings from the saved copy but is set back to ready.
    if (item.Saved) {
        record = *item.Saved;
        // A rename names the group and its output.
        record.SourceFile = record.OutputName = item.Name;
        record.Caption = FileNameOf(item.Name);
        record.State = kStateReady;
    } else {
        record = NewGroupRecord(item);
    }
    TTaskNode* group = Tree1->AddRoot(record);
    if (!item.Saved)
        Tree1->SelectOnly(group);
    TGroupFacts facts;
    for (const TMergeEntry& m : item.Members) {
        // Each member is probed afresh and gets a new id from TakeTaskId, so a member's id is not
        // the one the plan held.
        const TTree member = MemberRecord(ReadFacts(*probe_, m.Path), TakeTaskId());
        Tree1->AddChild(group, member, false);
        AddMemberFacts(facts, member);
    }
    TTree& g = group->Data;
    g.Duration = facts.Duration;
    // Only a group with a profile gets a size estimate, computed from the summed duration.
    if (g.ProfileIndex != -1)
        g.EstimatedSize = EstimatedSizeText(g.Duration, g.AudioBitrate, g.VideoBitrate);
    g.DurationText = GroupDurationText(facts.Duration);
    g.HasVideo = facts.HasVideo;
    g.SourceWidth = facts.Width;
    g.SourceHeight = facts.Height;
    // A restored group keeps its own profile.
    if (!item.Saved)
        ApplyProfile(DefaultProfile);
    // The effect marker is rebuilt after the members from the group's own record, which is where
    // button_mergeClick stops reading members.
    if (g.HasEffect) {
        TTaskNode* effect = Tree1->AddChild(group, MarkerRecord(kEffectMarker), true);
        for (const std::string& line : EffectDetailLines(g))
            Tree1->AddChild(effect, MarkerRecord(line), false);
    }
}

void TForm1::Merge1Click(QObject* sender)
{
    if (button_merge->isEnabled())
        button_mergeClick(sender);
}

void TForm1::INFO1Click(QObject* sender) { Information1Click(sender); }

void TForm1::Information1Click(QObject*)
{
    if (!Form_info)
        return;
    // The information dialog shows the preview file through the shared probe.
    Form_info->Probe = SharedProbe;
    Form_info->FileName = PreviewFile;
    Form_info->ShowModal();
}

}  // namespace tessaro
