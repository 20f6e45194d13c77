// The main-thread interface: how engine threads hand work to the main thread.
// The converter binds it to the Qt event loop; engine tests drain it by hand
// with ProcessMessages/CheckSynchronize.
#pragma once

#include <functional>

namespace tessaro {

using TMainThreadMethod = std::function<void()>;

// True on the thread that started the process (or the one made main by
// SetMainThread).
bool IsMainThread();
// Makes the calling thread the main thread (tests that run a loop elsewhere).
void SetMainThread();

// On the main thread: calls Method at once. On any other thread: queues it for
// the main thread, blocks until it has run, and re-raises its exception here.
void RunInMainThread(const TMainThreadMethod& method);

// Queues Method for the main thread and returns at once (never blocks).
void PostToMainThread(TMainThreadMethod method);

// Runs every queued main-thread call; answers whether any ran. Main thread only.
bool CheckSynchronize();

// Runs queued main-thread calls and pending window events. Main thread only.
bool ProcessMessages();

// Bindings supplied by the window layer. Wake is called (from any thread)
// when a call was queued, so the event loop runs CheckSynchronize soon;
// PumpWindowEvents handles pending window events on the main thread.
struct TMainThreadBinding {
    std::function<void()> Wake;
    std::function<void()> PumpWindowEvents;
};
void BindMainThread(TMainThreadBinding binding);

// Blocks the main thread for up to Timeout_ms while it keeps running queued
// calls and window events; returns early when Done answers true. Used by the
// waits that must pump (stopping a batch, stopping the player).
bool WaitPumping(const std::function<bool()>& done, int slice_ms, int timeout_ms = -1);

}  // namespace tessaro
