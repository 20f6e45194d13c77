// Waits on the main thread that keep running the calls queued for it.
#pragma once

#include <functional>

#include "platform/core/MainThread.h"

namespace tessaro::test {

// Runs queued main-thread calls until Done answers true or Timeout_ms passed.
inline bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 20000)
{
    return WaitPumping(done, 5, timeout_ms) || done();
}

// Runs queued main-thread calls for Duration_ms.
inline void PumpFor(int duration_ms)
{
    PumpUntil([] { return false; }, duration_ms);
}

}  // namespace tessaro::test
