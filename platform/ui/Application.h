// The application object: Qt's application with the program's rules. It binds
// the main-thread interface to the Qt loop, keeps numbers in the "C" notation,
// and reports an exception that escapes a handler instead of ending the program.
#pragma once

#include <QApplication>

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace tessaro {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The last line of defence for handlers not run through CallHandler.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The application's title, the caption of its system boxes.
std::string ApplicationTitle();
void SetApplicationTitle(const std::string& title);

// The VCL's default error report: the message in a system box with the title.
void ShowException(const std::exception_ptr& error);

// Runs a handler of the program; an exception it raises is reported as above
// and goes no further, so it never unwinds through Qt's own frames.
template <typename Handler, typename... Args>
void CallHandler(const Handler& handler, Args&&... args)
{
    if constexpr (std::is_constructible_v<bool, const Handler&>)
        if (!static_cast<bool>(handler))
            return;
    try {
        handler(std::forward<Args>(args)...);
    } catch (...) {
        ShowException(std::current_exception());
    }
}

// Asks the application to end: modal loops end and the main loop quits.
void TerminateApplication();
bool ApplicationTerminated();
// Tests start over after a terminate.
void ResetApplicationTerminated();

// Before the application exists: on X11 the converter runs on "xcb"
// (XWayland on a Wayland desktop), which the player's window needs.
void ChooseWindowPlatform();

}  // namespace tessaro
