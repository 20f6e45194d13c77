// The completion sound: a short two-note chime as 16-bit mono PCM in a WAV file.
#pragma once

#include <string>

namespace tessaro::resources {

bool WriteChime(const std::string& path);

}  // namespace tessaro::resources
