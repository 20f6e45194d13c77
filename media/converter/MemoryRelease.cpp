/*
 * Asks glibc's allocator to return freed heap memory; elsewhere does nothing.
 */
#include "media/converter/MemoryRelease.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessaro {

void ReleaseFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace tessaro
