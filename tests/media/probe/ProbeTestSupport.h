// Loading the probe's libraries once per test program.
#pragma once

namespace tessaro::test {

void LoadProbeLibraries();

}  // namespace tessaro::test
