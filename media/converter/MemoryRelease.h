// Hands memory that a batch freed back to the system. The C library keeps
// what its threads' arenas freed for reuse (a batch's task threads and their
// encoders each take an arena of their own), so a process that converted a
// long batch would hold its peak until it ends. Callable from any thread.
#pragma once

namespace tessaro {

void ReleaseFreedMemory();

}  // namespace tessaro
