// The bytes the test program holds through operator new, to show that a
// download's memory stays flat whatever the server sends. HeldBytes.cpp
// replaces the global operator new and delete: it goes into one test program
// as a source of its own, never into a library.
#pragma once

#include <cstdint>

namespace tessaro::test {

int64_t HeldBytes();
// The peak starts again from what is held now.
void ResetHeldPeak();
// The most held since ResetHeldPeak, over what was held then.
int64_t HeldPeakRise();

}  // namespace tessaro::test
