// The After Done menu and the tray.
#include "app/Form1.h"

namespace tessaro {

void TForm1::NoActions1Click(QObject* sender) {}
void TForm1::Exit3Click(QObject* sender) {}
void TForm1::OpenDestinationFolder1Click(QObject* sender) {}
void TForm1::ExitandOpenDestinaltionFolder1Click(QObject* sender) {}
void TForm1::RestartComputer1Click(QObject* sender) {}
void TForm1::ShutDown1Click(QObject* sender) {}
void TForm1::OpenWindow1Click(QObject* sender) {}
void TForm1::TrayIcon1DblClick(QObject* sender) {}
void TForm1::Pause1Click(QObject* sender) {}
void TForm1::Exit2Click(QObject* sender) {}

}  // namespace tessaro
