// The profile settings dialog's handlers. Its combos are the panel's twins:
// a change in one moves the panel's, and the main window writes the task.
#include "forms/Form_seting.h"

#include "app/panel/PanelValues.h"
#include "app/profiles/Profiles.h"
#include "platform/ui/Application.h"

namespace tessaro {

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
    TTree* task = SelectedTask ? SelectedTask() : nullptr;
    if (!task)
        return;
    snapshot_ = {task->Width, task->Height, task->VideoBitrate, task->FrameRate, task->SampleRate,
                 task->AudioBitrate, task->Channels, task->Interpolation, task->ResizeStyle, task->Zoom,
                 task->AudioEncoder, task->VideoEncoder, task->Norm, task->Formate, task->AspectRatio,
                 task->Volume};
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
    CopyProfileSettings(*task, p);
    task->AspectRatio = "Auto";
    task->Volume = -1;
    task->EstimatedSize = EstimatedSizeText(task->Duration, p.AudioBitrate, p.VideoBitrate);
    if (RefillMainPanel)
        RefillMainPanel(*task);
}

void TForm_seting::bsSkinButton2Click(QObject* sender)
{
    TTree* task = SelectedTask ? SelectedTask() : nullptr;
    if (!task || task->ProfileIndex < 0)
        return;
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
