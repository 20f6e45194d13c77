// The task list: adding files and folders, probing them, the selection.
#include "app/Form1.h"

namespace tessaro {

void TForm1::ZofButton_addClick(QObject* sender) {}
void TForm1::N1231Click(QObject* sender) {}
void TForm1::N34531Click(QObject* sender) {}
void TForm1::AddFiles(const std::vector<std::string>& paths) {}
void TForm1::AddFolder(const std::string& folder) {}
TTaskNode* TForm1::ProbeIntoNewTask(const std::string& path) { return nullptr; }
void TForm1::Tree1Change(TTaskNode* node) {}

}  // namespace tessaro
