// The uninstaller's only window. Its creation checks the list, its showing
// starts the timer, and one second later the timer removes everything listed.
// Main thread only; the removal lets window messages run between entries so
// the window repaints.
#pragma once

#include "uninstall/UninstallProgram.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tessaro::uninstall {

class TForm1 : public QWidget {
public:
    // Runs FormCreate, which may ask the confirmation and report a bad list.
    explicit TForm1(const UninstallEnvironment& environment, QWidget* parent = nullptr);

    // The user answered No: the program is to end without showing the window.
    bool TerminateRequested() const { return terminateRequested_; }

    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void FormClose();

    QString UninstallFolder;       // the program's folder, ending in "/"
    bool UninstallFailed = false;  // nothing is to be removed

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label30 = nullptr;  // the file being removed
    QProgressBar* ProgressBar1 = nullptr;
    QListWidget* ListBox1 = nullptr;  // hidden; the lines of the list
    QTimer* Timer1 = nullptr;
    QPushButton* Button1 = nullptr;  // "Cancel": on the window, without a handler

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateComponents();
    bool LoadList();
    void Sleep(int ms) const;
    static void ProcessMessages();

    UninstallEnvironment environment_;
    bool terminateRequested_ = false;
    bool removalRan_ = false;
};

}  // namespace tessaro::uninstall
