// What the job needs of the loader: whether the converter's libraries are
// bound, and the process-wide codec lock.
#pragma once

#include "platform/core/SyncObjects.h"

namespace tessaro {

bool ConverterLibrariesBound();
TCriticalSection& JobCodecLock();

}  // namespace tessaro
