// The signals with which a session ends the program: SIGTERM (a logout, a
// shutdown), SIGINT (Ctrl+C in its terminal) and SIGHUP (its terminal gone).
// Their handler only writes the signal's number into a pipe; the main loop
// reads it and calls OnSignal, which ends the program the way it ends at the
// user's word. A second signal of the same kind while the first is handled
// ends the process at once (the handler is reset by its first delivery).
// The pipe is the process's for its whole life: a handler on another thread
// may still write while a watcher goes.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tessaro {

class TSessionEndSignals {
public:
    // Main thread, with the application object made. One at a time.
    TSessionEndSignals();
    // Puts back what the signals did before; the pipe stays open.
    ~TSessionEndSignals();
    TSessionEndSignals(const TSessionEndSignals&) = delete;
    TSessionEndSignals& operator=(const TSessionEndSignals&) = delete;

    // On the main thread, once per signal received.
    std::function<void(int signal)> OnSignal;
    // False when the pipe or a handler could not be set up: the signals
    // then end the process as they would without this object.
    bool Installed() const { return installed_; }

private:
    void ReadSignals();
    int readEnd_ = -1;
    bool installed_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tessaro
