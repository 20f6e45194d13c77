// The editing commands: effect, clip, crop, merge and information.
#include "app/Form1.h"

#include "app/tasks/TaskGlobals.h"
#include "forms/Form_info.h"
#include "media/probe/AVProbe.h"

namespace tessaro {

void TForm1::button_effectClick(QObject* sender) {}
void TForm1::Effects1Click(QObject* sender) {}
void TForm1::Effect1Click(QObject* sender) {}
void TForm1::button_clipClick(QObject* sender) {}
void TForm1::Clip1Click(QObject* sender) {}
void TForm1::AddClip1Click(QObject* sender) {}
void TForm1::Button_CropClick(QObject* sender) {}
void TForm1::Crop1Click(QObject* sender) {}
void TForm1::AddCrop1Click(QObject* sender) {}
void TForm1::button_mergeClick(QObject* sender) {}
void TForm1::Merge1Click(QObject* sender) {}
void TForm1::INFO1Click(QObject* sender) { Information1Click(sender); }

void TForm1::Information1Click(QObject*)
{
    if (!Form_info)
        return;
    Form_info->Probe = SharedProbe;
    Form_info->FileName = PreviewFile;
    Form_info->ShowModal();
}

}  // namespace tessaro
