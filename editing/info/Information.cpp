// The information dialog's handlers.
#include "rules/info/InformationFields.h"
#include "forms/Form_info.h"
#include "media/probe/CustomAVProbe.h"
#include "platform/core/MainThread.h"
#include "platform/ui/ShellService.h"

namespace tessaro {
namespace {

void Show(TSkinEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }

}  // namespace

void TForm_info::FormActivate(QObject*)
{
    // Read once per showing: coming back from the folder "Open" showed must
    // not read the file again (or close the dialog when it is gone).
    if (!FirstActivationOfShowing())
        return;
    ProcessMessages();
    if (!Probe || FileName.empty() || !Probe->LoadFile(FileName)) {
        if (Probe)
            Probe->CloseFile();
        Close();
        return;
    }
    std::string text;
    Probe->GetFileInfoText(text);
    TVideoStreamInfo video;
    TAudioStreamInfo audio;
    if (Probe->VideoStreamCount() > 0)
        Probe->GetVideoStreamInfo(video);
    if (Probe->AudioStreamCount() > 0)
        Probe->GetAudioStreamInfo(audio);
    const TInformationFields fields = InformationFieldsOf(text, video, audio);
    Show(Edit1, fields.Name);
    Show(edit4, fields.Folder);
    Show(Edit2, fields.Duration);
    Show(Edit3, fields.BitRate);
    Show(edit5, fields.Size);
    Show(edit6, fields.Created);
    Show(edit7, fields.VideoCodec);
    Show(edit8, fields.FrameSize);
    Show(edit9, fields.FrameRate);
    Show(edit10, fields.AudioCodec);
    Show(edit11, fields.AudioBitRate);
    Show(edit12, fields.AudioSampleRate);
    Show(edit13, fields.AudioChannels);
}

void TForm_info::bsSkinButton1Click(QObject*) { ShellOpen(edit4->text().toStdString()); }

void TForm_info::FormClose(QObject*)
{
    if (Probe)
        Probe->CloseFile();
}

}  // namespace tessaro
