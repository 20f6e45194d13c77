// The application object: Qt's application with the program's rules. It binds
// the main-thread interface to the Qt loop, keeps numbers in the "C" notation,
// and reports an exception that escapes a handler instead of ending the program.
#pragma once

#include <QApplication>

#include <exception>
#include <string>

namespace tessaro {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
};

// The application's title, the caption of its system boxes.
std::string ApplicationTitle();
void SetApplicationTitle(const std::string& title);

// The VCL's default error report: the message in a system box with the title.
void ShowException(const std::exception_ptr& error);

// Asks the application to end: modal loops end and the main loop quits.
void TerminateApplication();
bool ApplicationTerminated();
// Tests start over after a terminate.
void ResetApplicationTerminated();

// Before the application exists: on X11 the converter runs on "xcb"
// (XWayland on a Wayland desktop), which the player's window needs.
void ChooseWindowPlatform();

}  // namespace tessaro
