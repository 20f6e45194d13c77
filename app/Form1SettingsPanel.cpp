// The settings panel: applying a profile, the combos' change handler, and
// the profile settings dialog's side on the main window.
#include "app/Form1.h"

#include <QSignalBlocker>

#include "rules/panel/PanelValues.h"
#include "app/profiles/ProfileCommands.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/TaskGlobals.h"
#include "forms/Form_SavePro.h"
#include "forms/Form_seting.h"

namespace tessaro {
namespace {

// The panel's eleven combos, their twins in the dialog, and how a text is
// read back into the task. Size and bit rates are read only from the combo
// that changed; the others are read on every change.
struct TPanelComboRow {
    TSkinComboBox* TForm1Layout::*Panel;
    TSkinComboBox* TForm_seting::*Dialog;
    void (*Read)(TTree& task, const std::string& text);
    bool ReadOnEveryChange;
};

void ReadVideoEncoder(TTree& t, const std::string& text) { t.VideoEncoder = text; }
void ReadAudioEncoder(TTree& t, const std::string& text) { t.AudioEncoder = text; }
void ReadAspectRatio(TTree& t, const std::string& text) { t.AspectRatio = text; }

const TPanelComboRow kPanelCombos[] = {
    {&TForm1Layout::Video_size, &TForm_seting::Video_size1, ReadSizeText, false},
    {&TForm1Layout::video_quality, &TForm_seting::video_quality1, ReadVideoBitrateText, false},
    {&TForm1Layout::Video_Encoder, &TForm_seting::Video_Encoder, ReadVideoEncoder, true},
    {&TForm1Layout::Video_FrameRate, &TForm_seting::Video_FrameRate, ReadFrameRateText, true},
    {&TForm1Layout::AspectRatio, &TForm_seting::AspectRatio, ReadAspectRatio, true},
    {&TForm1Layout::Norm, &TForm_seting::Norm, ReadNormText, true},
    {&TForm1Layout::Channels, &TForm_seting::Channels, ReadChannelsText, true},
    {&TForm1Layout::Audio_Encoder, &TForm_seting::Audio_Encoder, ReadAudioEncoder, true},
    {&TForm1Layout::Audio_Volume, &TForm_seting::Audio_Volume, ReadVolumeText, true},
    {&TForm1Layout::audio_quality, &TForm_seting::audio_quality1, ReadAudioBitrateText, false},
    {&TForm1Layout::Audio_SampleRate, &TForm_seting::Audio_SampleRate, ReadSampleRateText, true},
};

TSkinComboBox* TForm1Layout::*PanelComboOf(TProfileCombo combo)
{
    switch (combo) {
    case TProfileCombo::Video_size: return &TForm1Layout::Video_size;
    case TProfileCombo::video_quality: return &TForm1Layout::video_quality;
    case TProfileCombo::Video_FrameRate: return &TForm1Layout::Video_FrameRate;
    case TProfileCombo::Video_Encoder: return &TForm1Layout::Video_Encoder;
    case TProfileCombo::audio_quality: return &TForm1Layout::audio_quality;
    case TProfileCombo::Audio_SampleRate: return &TForm1Layout::Audio_SampleRate;
    case TProfileCombo::Channels: return &TForm1Layout::Channels;
    case TProfileCombo::Audio_Encoder: return &TForm1Layout::Audio_Encoder;
    }
    return nullptr;
}

void SetItems(TSkinComboBox* combo, const std::vector<std::string>& items)
{
    combo->clear();
    for (const std::string& item : items)
        combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(-1);
}

// The twin shows what the panel shows; it raises no change of its own.
void Mirror(TSkinComboBox* from, TSkinComboBox* to)
{
    QSignalBlocker block(to);
    to->clear();
    for (int i = 0; i < from->count(); ++i)
        to->addItem(from->itemText(i));
    to->setCurrentIndex(from->currentIndex());
}

// Busy for the scope, as it was afterwards.
struct TBusyScope {
    bool was = Busy;
    TBusyScope() { Busy = true; }
    ~TBusyScope() { Busy = was; }
};

// Fills the panel's combos from the task and its profile. The panel's own fill
// shows the last size of the list when the task's size is not in it; the
// dialog's refill leaves the size without a selection then.
void FillPanelCombos(TForm1Layout& panel, TTree& task, TFormat& profile, bool lastSizeFallback)
{
    for (const TProfileComboEntry& entry : ProfileCombos()) {
        TSkinComboBox* combo = panel.*PanelComboOf(entry.Combo);
        if (entry.Video && profile.Width == 0) {
            SetItems(combo, {});
            continue;
        }
        SetItems(combo, ComboItems(entry, profile));
        combo->SetText(entry.SelectedText(task));
        if (lastSizeFallback && entry.Combo == TProfileCombo::Video_size && combo->currentIndex() < 0 &&
            combo->count() > 0)
            combo->setCurrentIndex(combo->count() - 1);
    }
    // The task's own aspect ratio and volume, so that editing one task never
    // hands another task's choice on.
    panel.AspectRatio->SetText(task.AspectRatio);
    if (panel.AspectRatio->currentIndex() < 0)
        panel.AspectRatio->setCurrentIndex(0);
    panel.Audio_Volume->SetText(task.Volume < 0 ? std::string() : std::to_string(task.Volume));
    if (panel.Audio_Volume->currentIndex() < 0)
        panel.Audio_Volume->setCurrentIndex(0);
}

}  // namespace

int TForm1::ApplyProfile(int32_t p)
{
    Busy = true;
    const std::vector<TTaskNode*> selected = Tree1->SelectedNodes();
    if (selected.empty() || p < 0 || p >= static_cast<int32_t>(Profiles.size()))
        return 0;
    // From the first selected node's root on, then the selected nodes after it.
    TTaskNode* start = selected.front()->Root();
    std::vector<TTaskNode*> visit{start};
    for (TTaskNode* node : selected)
        if (node != start)
            visit.push_back(node);
    // As many steps as nodes are selected.
    visit.resize(selected.size());
    int taken = 0;
    const TFormat& profile = Profiles[p];
    for (TTaskNode* node : visit) {
        if (node->Level() != 0 || !ProfileFitsTask(profile, node->Data))
            continue;
        CopyProfileIntoTask(node->Data, p, profile);
        FillSettingsPanel(node->Data, p);
        ++taken;
    }
    Tree1->viewport()->update();
    Button_set->setEnabled(true);
    ProfileSettings1->setEnabled(true);
    return taken;
}

void TForm1::FillSettingsPanel(TTree& task, int32_t p)
{
    if (p < 0 || p >= static_cast<int32_t>(Profiles.size()))
        return;
    TBusyScope busy;
    FillPanelCombos(*this, task, Profiles[p], true);
    MirrorPanelIntoDialog(false);
}

void TForm1::MirrorPanelIntoDialog(bool always)
{
    // A hidden dialog copies the panel when it opens.
    if (!always && !Form_seting_->isVisible())
        return;
    for (const TPanelComboRow& row : kPanelCombos)
        Mirror(this->*row.Panel, Form_seting_.get()->*row.Dialog);
}

void TForm1::ClearSettingsPanel()
{
    TBusyScope busy;
    for (const TProfileComboEntry& entry : ProfileCombos())
        SetItems(this->*PanelComboOf(entry.Combo), {});
    MirrorPanelIntoDialog(false);
}

void TForm1::Video_sizeChange(QObject* sender)
{
    TTaskNode* root = SelectedRoot();
    if (Busy || !root)
        return;
    for (const TPanelComboRow& row : kPanelCombos)
        if (sender == Form_seting_.get()->*row.Dialog) {
            // The dialog's combo moves the panel's, whose change does the work.
            TSkinComboBox* panel = this->*row.Panel;
            panel->setCurrentIndex((Form_seting_.get()->*row.Dialog)->currentIndex());
            return;
        }
    TTree& task = root->Data;
    for (const TPanelComboRow& row : kPanelCombos) {
        TSkinComboBox* panel = this->*row.Panel;
        if (sender != panel)
            continue;
        if (!row.ReadOnEveryChange)
            row.Read(task, panel->Text());
        TSkinComboBox* twin = Form_seting_.get()->*row.Dialog;
        QSignalBlocker block(twin);
        twin->setCurrentIndex(panel->currentIndex());
    }
    for (const TPanelComboRow& row : kPanelCombos)
        if (row.ReadOnEveryChange)
            row.Read(task, (this->*row.Panel)->Text());
    // A task without a profile is never converted; it does not become ready.
    if (task.ProfileIndex >= 0)
        task.State = kStateReady;
    task.EstimatedSize = EstimatedSizeText(task.Duration, task.AudioBitrate, task.VideoBitrate);
    Tree1->viewport()->update();
}

void TForm1::Button_setClick(QObject* sender)
{
    TTaskNode* root = SelectedRoot();
    if (!root || root->Data.ProfileIndex < 0)
        return;
    Form_seting_->ShowModal();
}

void TForm1::ProfileSettings1Click(QObject* sender)
{
    if (Button_set->isEnabled())
        Button_setClick(sender);
}

void TForm1::Saveprofileas1Click(QObject* sender)
{
    TTaskNode* root = SelectedRoot();
    SaveProfileAs(root ? &root->Data : nullptr, *Form_SavePro_,
                  [this](const std::vector<TUserProfileItem>& items) { RebuildUserMenu(items); });
}

void TForm1::BindSettingsDialog()
{
    TForm_seting& dialog = *Form_seting_;
    dialog.OnComboChange = [this](QObject* sender) { Video_sizeChange(sender); };
    dialog.SelectedTask = [this]() -> TTree* {
        TTaskNode* root = SelectedRoot();
        return root ? &root->Data : nullptr;
    };
    dialog.CopyFromMainPanel = [this] { MirrorPanelIntoDialog(true); };
    dialog.RefillMainPanel = [this](TTree& task) {
        if (task.ProfileIndex < 0 || task.ProfileIndex >= static_cast<int32_t>(Profiles.size()))
            return;
        TBusyScope busy;
        FillPanelCombos(*this, task, Profiles[task.ProfileIndex], false);
        MirrorPanelIntoDialog(true);
        Tree1->viewport()->update();
    };
    dialog.SaveTaskAs = [this](const TTree* task) {
        SaveProfileAs(task, *Form_SavePro_,
                      [this](const std::vector<TUserProfileItem>& items) { RebuildUserMenu(items); });
    };
}

}  // namespace tessaro
