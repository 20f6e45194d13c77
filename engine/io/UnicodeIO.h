// Readiness of the engine's own file I/O for FFmpeg contexts.
#pragma once

namespace tessaro {

// Called by the loader each time avformat has been bound.
void PrepareUnicodeIO();
// Whether the I/O functions it needs are bound.
bool UnicodeIOReady();

}  // namespace tessaro
