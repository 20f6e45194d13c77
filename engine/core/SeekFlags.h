// Seek flags kept as a set in one byte.
#pragma once

#include <cstdint>

namespace tessaro {

// The low four bits, which are FFmpeg's AVSEEK_FLAG_BACKWARD (1), _BYTE (2),
// _ANY (4) and _FRAME (8).
constexpr int SeekFlagBits(uint8_t flags) { return flags & 0x0F; }

}  // namespace tessaro
