#include "app/startup/SessionEndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/ui/Application.h"

namespace tessaro {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe is made once and kept for the life of the process: a handler
// running on another thread may still be about to write while a watcher goes,
// and a closed descriptor's number could by then name another file.
int g_pipe[2] = {-1, -1};
// The write end for the handler while a watcher exists, -1 otherwise. Read
// on whichever thread a signal lands: lock-free, so the handler may read it.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
// What each signal did before the watcher, and whether the watcher replaced it.
std::array<struct sigaction, kSignals.size()> g_previous{};
std::array<bool, kSignals.size()> g_replaced{};

// Runs on whichever thread the signal lands: only write(), which is
// async-signal-safe, and errno kept for the code it interrupted.
extern "C" void WriteSignalNumber(int signal)
{
    const int savedErrno = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

// Empties the pipe of what a handler wrote after the last watcher had gone.
void DrainPipe()
{
    unsigned char numbers[64];
    while (::read(g_pipe[0], numbers, sizeof numbers) > 0) {
    }
}

}  // namespace

TSessionEndSignals::TSessionEndSignals()
{
    if (g_writeEnd.load() >= 0)
        return;
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    DrainPipe();
    readEnd_ = g_pipe[0];
    g_writeEnd = g_pipe[1];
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
    // The pipe stays open: a handler that read the write end just before
    // this writes into the pipe, never into another file.
    g_writeEnd = -1;
    readEnd_ = -1;
}

void TSessionEndSignals::ReadSignals()
{
    unsigned char numbers[16];
    const ssize_t count = ::read(readEnd_, numbers, sizeof numbers);
    for (ssize_t i = 0; i < count; ++i)
        CallHandler(OnSignal, static_cast<int>(numbers[i]));
}

}  // namespace tessaro
