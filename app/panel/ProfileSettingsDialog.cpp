// The profile settings dialog's handlers. Its combos are the panel's twins:
// a change in one moves the panel's, and the main window writes the task.
#include "forms/Form_seting.h"

#include "rules/panel/PanelValues.h"
#include "rules/profiles/Profiles.h"
#include "platform/ui/Application.h"

namespace tessaro {
namespace {

TForm_seting::TSnapshot SettingsOf(const TTree& t)
{
    return {t.Width,       t.Height,       t.VideoBitrate, t.FrameRate,    t.SampleRate,   t.AudioBitrate,
            t.Channels,    t.Interpolation, t.ResizeStyle, t.Zoom,         t.AudioEncoder, t.VideoEncoder,
            t.Norm,        t.Formate,       t.AspectRatio, t.Volume};
}

// A task whose settings changed is to be converted again, a done one too.
void ReadyIfChanged(TTree& task, const TForm_seting::TSnapshot& before)
{
    if (!(SettingsOf(task) == before))
        task.State = kStateReady;
}

}  // namespace

std::array<TSkinComboBox*, 11> TForm_seting::Combos() const
{
    return {Video_size1, video_quality1, Video_Encoder, Video_FrameRate, AspectRatio, Norm,
            Channels, Audio_Encoder, Audio_Volume, audio_quality1, Audio_SampleRate};
}

void TForm_seting::FormCreate(QObject* sender)
{
    for (TSkinComboBox* combo : Combos())
        combo->OnChange = [this](QObject* s) { CallHandler(OnComboChange, s); };
}

void TForm_seting::FormActivate(QObject* sender)
{
    // The snapshot for Cancel is what the dialog opened with: the save
    // prompt closing activates the dialog again and must not retake it.
    if (!FirstActivationOfShowing())
        return;
    TTree* task = SelectedTask ? SelectedTask() : nullptr;
    if (!task)
        return;
    snapshot_ = SettingsOf(*task);
    bsSkinButton3->setEnabled(task->ProfileIndex <= LastBuiltinProfile);
    if (CopyFromMainPanel)
        CopyFromMainPanel();
}

void TForm_seting::bsSkinButton1Click(QObject* sender)
{
    TTree* task = SelectedTask ? SelectedTask() : nullptr;
    if (!task || task->ProfileIndex < 0 || task->ProfileIndex >= static_cast<int32_t>(Profiles.size()))
        return;
    const TFormat& p = Profiles[task->ProfileIndex];
    const TSnapshot before = SettingsOf(*task);
    CopyProfileSettings(*task, p);
    task->AspectRatio = "Auto";
    task->Volume = -1;
    task->EstimatedSize = EstimatedSizeText(task->Duration, p.AudioBitrate, p.VideoBitrate);
    ReadyIfChanged(*task, before);
    if (RefillMainPanel)
        RefillMainPanel(*task);
}

void TForm_seting::bsSkinButton2Click(QObject* sender)
{
    TTree* task = SelectedTask ? SelectedTask() : nullptr;
    if (!task || task->ProfileIndex < 0)
        return;
    const TSnapshot before = SettingsOf(*task);
    const TSnapshot& s = snapshot_;
    task->Width = s.Width;
    task->Height = s.Height;
    task->VideoBitrate = s.VideoBitrate;
    task->FrameRate = s.FrameRate;
    task->SampleRate = s.SampleRate;
    task->AudioBitrate = s.AudioBitrate;
    task->Channels = s.Channels;
    task->Interpolation = s.Interpolation;
    task->ResizeStyle = s.ResizeStyle;
    task->Zoom = s.Zoom;
    task->AudioEncoder = s.AudioEncoder;
    task->VideoEncoder = s.VideoEncoder;
    task->Norm = s.Norm;
    task->Formate = s.Formate;
    task->AspectRatio = s.AspectRatio;
    task->Volume = s.Volume;
    task->EstimatedSize = EstimatedSizeText(task->Duration, task->AudioBitrate, task->VideoBitrate);
    ReadyIfChanged(*task, before);
    if (RefillMainPanel)
        RefillMainPanel(*task);
}

void TForm_seting::bsSkinButton3Click(QObject* sender)
{
    TTree* task = SelectedTask ? SelectedTask() : nullptr;
    if (SaveTaskAs)
        SaveTaskAs(task);
}

}  // namespace tessaro
