// The settings panel: applying a profile, the combos' change handler, and
// the profile settings dialog's side on the main window.
#include "app/Form1.h"

#include "forms/Form_seting.h"

namespace tessaro {

void TForm1::Video_sizeChange(QObject* sender) {}
void TForm1::Button_setClick(QObject* sender) {}
void TForm1::ProfileSettings1Click(QObject* sender) {}
void TForm1::Saveprofileas1Click(QObject* sender) {}
int TForm1::ApplyProfile(int32_t p) { return 0; }
void TForm1::FillSettingsPanel(TTree& task, int32_t p) {}
void TForm1::ClearSettingsPanel() {}
void TForm1::BindSettingsDialog() {}

}  // namespace tessaro
