// The profile settings dialog's handlers.
#include "forms/Form_seting.h"

namespace tessaro {

void TForm_seting::FormCreate(QObject* sender) {}
void TForm_seting::FormActivate(QObject* sender) {}
void TForm_seting::bsSkinButton1Click(QObject* sender) {}
void TForm_seting::bsSkinButton2Click(QObject* sender) {}
void TForm_seting::bsSkinButton3Click(QObject* sender) {}
void TForm_seting::Refill(TTree& task) {}

}  // namespace tessaro
