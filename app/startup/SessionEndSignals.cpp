#include "app/startup/SessionEndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include "platform/ui/Application.h"

namespace tessaro {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end for the handler; -1 while no watcher exists.
volatile sig_atomic_t g_writeEnd = -1;
// What each signal did before the watcher, and whether the watcher replaced it.
std::array<struct sigaction, kSignals.size()> g_previous{};
std::array<bool, kSignals.size()> g_replaced{};

// Runs on whichever thread the signal lands: only write(), which is
// async-signal-safe, and errno kept for the code it interrupted.
extern "C" void WriteSignalNumber(int signal)
{
    const int savedErrno = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

}  // namespace

TSessionEndSignals::TSessionEndSignals()
{
    int fds[2];
    if (g_writeEnd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd_ = fds[0];
    g_writeEnd = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { ReadSignals(); });

    struct sigaction action {};
    action.sa_handler = &WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    installed_ = true;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0) {
            installed_ = false;
            continue;
        }
        // A signal the program was started to ignore (nohup) stays ignored.
        if (current.sa_handler == SIG_IGN)
            continue;
        g_replaced[i] = ::sigaction(kSignals[i], &action, &g_previous[i]) == 0;
        installed_ = installed_ && g_replaced[i];
    }
}

TSessionEndSignals::~TSessionEndSignals()
{
    if (readEnd_ < 0)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        if (g_replaced[i]) {
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
            g_replaced[i] = false;
        }
    notifier_.reset();
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    ::close(writeEnd);
    ::close(readEnd_);
}

void TSessionEndSignals::ReadSignals()
{
    unsigned char numbers[16];
    const ssize_t count = ::read(readEnd_, numbers, sizeof numbers);
    for (ssize_t i = 0; i < count; ++i)
        CallHandler(OnSignal, static_cast<int>(numbers[i]));
}

}  // namespace tessaro
