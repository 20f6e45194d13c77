// The task list's commands: remove, clear, check, select, and the enabled
// state of every command.
#include "app/Form1.h"

namespace tessaro {

void TForm1::Tree1Checked(TTaskNode* node) {}
void TForm1::Tree1Click(QObject* sender) {}
QMenu* TForm1::Tree1GetPopupMenu(TTaskNode* node) { return TreePopupMenu; }
bool TForm1::Tree1FocusChanging(TTaskNode* node) { return true; }
void TForm1::ZofButton_removeClick(QObject* sender) {}
void TForm1::Remove2Click(QObject* sender) {}
void TForm1::Remove1Click(QObject* sender) {}
void TForm1::Clear1Click(QObject* sender) {}
void TForm1::Clear2Click(QObject* sender) {}
void TForm1::SelectAll1Click(QObject* sender) {}
void TForm1::CheckAll1Click(QObject* sender) {}
void TForm1::CheckAll2Click(QObject* sender) {}
void TForm1::UncheckAll1Click(QObject* sender) {}
void TForm1::UncheckAll2Click(QObject* sender) {}
void TForm1::UpdateCommands() {}

}  // namespace tessaro
