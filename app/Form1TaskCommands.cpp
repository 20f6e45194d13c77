// The task list's commands: remove, clear, check, select, and the enabled
// state of every command.
#include "app/Form1.h"

#include <QTreeWidgetItemIterator>

#include <map>

#include "rules/texts/TimeTexts.h"
#include "rules/tasks/CommandState.h"
#include "rules/tasks/RemovalPlan.h"
#include "rules/tasks/TaskGlobals.h"
#include "media/player/FFPlayer.h"

namespace tessaro {

// Acts only on a level-1 node whose caption is a marker caption. Checking or unchecking it
// switches the matching flag on the task's root record.
void TForm1::Tree1Checked(TTaskNode* node)
{
    const std::string& caption = node->Data.Caption;
    if (node->Level() != 1 || !IsMarkerCaption(caption))
        return;
    TTree& root = node->Root()->Data;
    // A copy of the record from before the change goes to AfterOutputEdit with the edited record,
    // so the two can be compared.
    const TTree before = root;
    const bool on = node->Checked();
    // Any marker caption that is neither the effect nor the clip marker is taken as the crop
    // marker.
    if (caption == kEffectMarker)
        root.HasEffect = on;
    else if (caption == kClipMarker)
        root.HasClip = on;
    else
        root.HasCrop = on;
    AfterOutputEdit(root, before);
}

void TForm1::Tree1Click(QObject* sender) { UpdateCommands(); }

// With no node, the facts keep their default values and ComputePopupState decides the node-bound
// commands from those. Clear, Check All and Uncheck All are enabled in every case.
QMenu* TForm1::Tree1GetPopupMenu(TTaskNode* node)
{
    TPopupFacts facts;
    if (node) {
        facts.OnNode = true;
        facts.NodeSelected = Tree1->IsSelected(node);
        facts.Level = node->Level();
        facts.Record = node->Data;
    }
    const TPopupState s = ComputePopupState(facts);
    ChangeProfile1->setEnabled(s.ChangeProfile);
    Effect1->setEnabled(s.AddEffect);
    AddClip1->setEnabled(s.AddClip);
    AddCrop1->setEnabled(s.AddCrop);
    Remove1->setEnabled(s.Remove);
    INFO1->setEnabled(s.Information);
    Clear2->setEnabled(true);
    CheckAll2->setEnabled(true);
    UncheckAll2->setEnabled(true);
    return TreePopupMenu;
}

// Focus may move only to roots and their direct children (levels 0 and 1). Deeper lines refuse it.
bool TForm1::Tree1FocusChanging(TTaskNode* node) { return node->Level() <= 1; }

void TForm1::ZofButton_removeClick(QObject* sender)
{
    // The list flattened, so that the plan is decided before anything changes.
    std::vector<TPlanNode> flat;
    std::vector<TTaskNode*> nodes;
    std::map<QTreeWidgetItem*, int> indexOf;
    // The iterator walks the tree in pre-order, so a parent has been given its index before any of
    // its children ask for it in indexOf. Roots get -1 as their parent.
    for (QTreeWidgetItemIterator it(Tree1); *it; ++it) {
        auto* node = static_cast<TTaskNode*>(*it);
        TPlanNode n;
        n.Level = node->Level();
        n.Parent = node->parent() ? indexOf[node->parent()] : -1;
        n.Caption = node->Data.Caption;
        n.Selected = Tree1->IsSelected(node);
        n.ChildCount = node->childCount();
        indexOf[node] = static_cast<int>(flat.size());
        flat.push_back(n);
        nodes.push_back(node);
    }
    // The plan names, by index into flat and nodes alike, what to deselect, which marker flag to
    // clear on which root, and what to delete. A refused plan leaves the list and the player
    // untouched.
    const TRemovalPlan plan = PlanRemoval(flat);
    if (plan.Refused)
        return;
    FFPlayer->Stop(false);
    // While Busy is set, Tree1Change returns at once, so the deselections and deletions below do
    // not reload the preview or the settings panel.
    Busy = true;
    for (int i : plan.Deselect)
        nodes[i]->setSelected(false);
    // Flags are cleared before any delete, while nodes[flag.Root] still points at a live node. The
    // marker-to-flag mapping is the same as in Tree1Checked.
    for (const auto& flag : plan.ClearFlags) {
        TTree& root = nodes[flag.Root]->Data;
        const TTree before = root;
        if (flag.Marker == kEffectMarker)
            root.HasEffect = false;
        else if (flag.Marker == kClipMarker)
            root.HasClip = false;
        else
            root.HasCrop = false;
        AfterOutputEdit(root, before);
    }
    for (int i : plan.Delete)
        delete nodes[i];
    Busy = false;

    // The last remaining node becomes the only selection. If it already is the sole selection,
    // Tree1Change is called directly to refresh the preview. An empty list passes nullptr, as does
    // a last node that is selected alongside others.
    TTaskNode* last = Tree1->LastNode();
    if (last && !(Tree1->IsSelected(last) && Tree1->SelectedCount() == 1))
        Tree1->SelectOnly(last);
    else
        Tree1Change(last && Tree1->SelectedCount() == 1 ? last : nullptr);
    Label7->setText(QString::fromStdString(FormatTimeMs(0)));
    Label8->setText(QString::fromStdString(FormatTimeMs(0)));
    Tree1->viewport()->update();
    // When nothing is left selected, the settings panel is emptied and its commands are disabled.
    if (Tree1->SelectedCount() == 0)
        AfterSelectionEmptied();
    UpdateCommands();
}

void TForm1::AfterSelectionEmptied()
{
    // Busy is held while the panel is cleared, so a Tree1Change reached meanwhile returns at once.
    Busy = true;
    ClearSettingsPanel();
    Button_set->setEnabled(false);
    ProfileSettings1->setEnabled(false);
    Busy = false;
}

void TForm1::Remove2Click(QObject* sender)
{
    // The menu copy honours the button's enabled state. The popup's Remove1 relies on the popup
    // state instead.
    if (ZofButton_remove->isEnabled())
        ZofButton_removeClick(sender);
}

void TForm1::Remove1Click(QObject* sender) { ZofButton_removeClick(sender); }

// Besides emptying the list, this resets the seek slider and play bar, disables the player
// controls, shows the start logo again and releases the last batch.
void TForm1::Clear1Click(QObject* sender)
{
    Tree1->clear();
    FFPlayer->Stop(true);
    bsSkinSlider2->setValue(0);
    PLAY_BAR->resize(1, PLAY_BAR->height());
    // No file is loaded any more: the times say so.
    Label7->setText(QString::fromStdString(FormatTimeMs(0)));
    Label8->setText(QString::fromStdString(FormatTimeMs(0)));
    for (QWidget* w : std::initializer_list<QWidget*>{ZofButton_play, ZofButton_pause, ZofButton_stop,
                                                      ZofButton_shot, bsSkinSlider2, SOUND_VOL})
        w->setEnabled(false);
    MAIN_LOGO->show();
    AfterSelectionEmptied();
    UpdateCommands();
    ReleaseLastBatch();
}

void TForm1::Clear2Click(QObject* sender) { Clear1Click(sender); }

void TForm1::SelectAll1Click(QObject* sender) { Tree1->selectAll(); }

// Only roots are checked. UpdateCommands follows because whether any root is checked is one of the
// facts the command state is computed from.
void TForm1::CheckAll1Click(QObject* sender)
{
    for (int i = 0; i < Tree1->RootCount(); ++i)
        Tree1->RootAt(i)->SetCheckedQuietly(true);
    UpdateCommands();
}

void TForm1::CheckAll2Click(QObject* sender) { CheckAll1Click(sender); }

void TForm1::UncheckAll1Click(QObject* sender)
{
    for (int i = 0; i < Tree1->RootCount(); ++i)
        Tree1->RootAt(i)->SetCheckedQuietly(false);
    UpdateCommands();
}

void TForm1::UncheckAll2Click(QObject* sender) { UncheckAll1Click(sender); }

// Collects facts about the list: whether there are any roots, the selected root's video and
// merge-group flags, and whether any root is checked. ComputeCommandState then decides each
// command, and each button and its menu twin always get the same value.
void TForm1::UpdateCommands()
{
    TListFacts facts;
    facts.HasRoots = Tree1->RootCount() > 0;
    TTaskNode* root = SelectedRoot();
    facts.AnySelected = root != nullptr;
    if (root) {
        facts.FirstRootHasVideo = root->Data.HasVideo;
        facts.FirstRootIsMergeGroup = root->Data.IsMergeGroup;
    }
    // The scan stops at the first checked root.
    for (int i = 0; i < Tree1->RootCount() && !facts.AnyRootChecked; ++i)
        facts.AnyRootChecked = Tree1->RootAt(i)->Checked();
    const TCommandState s = ComputeCommandState(facts);

    for (QAction* a : {Clear1, SelectAll1, CheckAll1, UncheckAll1, Clear2, CheckAll2, UncheckAll2})
        a->setEnabled(s.ListCommands);
    MAIN_LOGO->setVisible(!facts.HasRoots);
    // Clearing PreviewFile makes ShowPreviewFile treat the next path as new and load it again.
    if (s.PlayerIdle) {
        if (!PreviewFile.empty() || FFPlayer->Playing())
            FFPlayer->Stop(false);
        PreviewFile.clear();
        bsSkinSlider2->setValue(0);
        PLAY_BAR->resize(1, PLAY_BAR->height());
        for (QWidget* w : std::initializer_list<QWidget*>{ZofButton_play, ZofButton_pause, ZofButton_stop,
                                                          ZofButton_shot, bsSkinSlider2, SOUND_VOL})
            w->setEnabled(false);
    }
    ZofButton_remove->setEnabled(s.Remove);
    Remove2->setEnabled(s.Remove);
    Button_profile->setEnabled(s.Profile);
    casdf1->setEnabled(s.Profile);
    Information1->setEnabled(s.Information);
    Saveprofileas1->setEnabled(s.SaveProfileAs);
    button_merge->setEnabled(s.Merge);
    Merge1->setEnabled(s.Merge);
    button_effect->setEnabled(s.Effect);
    Effects1->setEnabled(s.Effect);
    button_clip->setEnabled(s.Clip);
    Clip1->setEnabled(s.Clip);
    Button_Crop->setEnabled(s.Crop);
    Crop1->setEnabled(s.Crop);
    ZofButton_RUN->setEnabled(s.Run);
    StartConversion1->setEnabled(s.Run);
}

}  // namespace tessaro
