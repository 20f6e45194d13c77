// The ring of pending player events between the producers (any thread) and
// the event thread, and the component's two threads: TPlayThread runs the
// SDL event loop, TEventThread hands the events to the host.
#pragma once

#include <deque>
#include <mutex>

#include "media/player/PlayerTypes.h"
#include "platform/core/SyncObjects.h"
#include "platform/core/Thread.h"

namespace tessaro {

// At most MaxPending events wait. A new event of the same kind as the newest
// pending one replaces it (positions and states collapse into the latest);
// when the ring is full the oldest pending event is dropped. psStop and quit
// are never replaced or dropped: they end an event thread.
class TPlayerEventRing {
public:
    static constexpr int MaxPending = 9;

    void Post(const TPlayerEvent& event);
    // Kind pekNone when empty.
    TPlayerEvent Pop();
    // Until the ring holds an event (or Timeout_ms passed).
    void WaitFor(uint32_t timeout_ms = INFINITE_WAIT) { signal_.WaitFor(timeout_ms); }
    int PendingCount() const;
    void Clear();

    static bool IsFinal(const TPlayerEvent& event)
    {
        return event.Kind == pekQuit || (event.Kind == pekState && event.State == psStop);
    }

private:
    mutable std::mutex mutex_;
    std::deque<TPlayerEvent> pending_;  // guarded by mutex_
    TEvent signal_{false};              // set while events are pending
};

class TPlayThread : public TThread {
public:
    explicit TPlayThread(TCustomPlayer& player) : TThread(true), player_(player) {}

protected:
    void Execute() override;

private:
    TCustomPlayer& player_;
};

class TEventThread : public TThread {
public:
    explicit TEventThread(TCustomPlayer& player) : TThread(true), player_(player) {}

protected:
    void Execute() override;

private:
    TCustomPlayer& player_;
};

}  // namespace tessaro
