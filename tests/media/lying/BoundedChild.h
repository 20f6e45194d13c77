// Runs a case in a child process of its own (gtest's death-test machinery,
// which starts the test program again for it), under a hang guard and a
// bound on resident memory: the child ends with a message and a status
// that tell what happened, and a runaway case never takes the machine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tessaro::test {

// Bounds of one case: a few seconds are plenty for the small files the
// cases use; the bound on memory is far below what a lie made them take
// (a sanitizer build multiplies it by what its shadow memory adds).
struct TChildBounds {
    int Seconds = 20;
    long long ResidentMB = 512;
};

// In the child: starts the guards. Past either bound the child writes
// why to its error output and ends with status 2 (time) or 3 (memory).
void ArmChildGuards(const TChildBounds& bounds);
// In the child: a case whose outcome is wrong ends here, status 4.
[[noreturn]] void FailChild(const std::string& why);
// In the child: the case is over; checks the resident peak, writes it to
// the error output with Outcome and ends the child (status 0 when within bounds).
[[noreturn]] void EndChild(const std::string& outcome);

// Resident peak of this process so far, in megabytes.
long long ResidentPeakMB();

// Runs Body (which ends with EndChild or FailChild) in a child within
// Bounds; the test fails unless the child ends with status 0, and shows
// what the child wrote.
void ExpectInBoundedChild(const TChildBounds& bounds, const std::function<void()>& body);

}  // namespace tessaro::test

