/*
 * Implements the application object and its global helpers. The constructor makes the creating
 * thread the main one and binds Wake to a queued CheckSynchronize and PumpWindowEvents to
 * processEvents; the destructor unbinds both. ShowException turns any exception into an error box,
 * for notify and CallHandler. TerminateApplication sets the flag that modal loops check, ends
 * those loops and queues a quit.
 */
#include "platform/ui/Application.h"

#include <clocale>
#include <cstdlib>

#include <QMetaObject>

#include "platform/core/Exceptions.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageService.h"

namespace tessaro {
namespace {

std::string& Title()
{
    static std::string title = "Tessaro";
    return title;
}

bool terminated = false;

// Runs inside the base-class initialiser, so the platform is chosen before QApplication reads the
// environment.
int& PrepareArgs(int& argc)
{
    ChooseWindowPlatform();
    return argc;
}

}  // namespace

void ChooseWindowPlatform()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    // Only when no platform is set and an X display exists; an explicit choice is kept.
    if ((!platform || !*platform) && display && *display)
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(PrepareArgs(argc), argv)
{
    // Qt set the locale from the environment; FFmpeg's option parsing and
    // every number text need the "C" notation.
    std::setlocale(LC_NUMERIC, "C");
    terminated = false;
    SetMainThread();
    // Wake may run on any thread; the queued invokeMethod posts CheckSynchronize to the event loop
    // of the application's thread.
    BindMainThread({[] {
                        if (QCoreApplication* app = QCoreApplication::instance())
                            QMetaObject::invokeMethod(app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
                    },
                    [] { QCoreApplication::processEvents(); }});
}

TApplication::~TApplication() { BindMainThread({}); }

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        // The event counts as unhandled after the report, and the program goes on.
        return false;
    }
}

std::string ApplicationTitle() { return Title(); }

void SetApplicationTitle(const std::string& title) { Title() = title; }

void ShowException(const std::exception_ptr& error)
{
    std::string text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "Unknown exception";
    }
    // As the VCL's report does: a message that ends in a letter or digit gets a period.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    // So "Disk full" is shown as "Disk full.", while a text ending in '.', '!' or ',' is left as
    // it is.
    try {
        SystemMessageBox(text, ApplicationTitle(), TMsgIcon::miError, TMsgButtons::mbOK);
    } catch (...) {
        // The report itself failed; nothing is left to tell.
    }
}

void TerminateApplication()
{
    // Set first, so that a ShowModal loop ended by exit() sees it and does not run again.
    terminated = true;
    EndModalLoops();
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

bool ApplicationTerminated() { return terminated; }

void ResetApplicationTerminated() { terminated = false; }

}  // namespace tessaro
