/*
 * Maps FFmpeg levels by eighths: 24 gives 24/8+1 = 4, llWarning.
 */
#include "engine/logger/LogLevel.h"

namespace tessaro {

TLogLevel LogLevelFromFFmpeg(int level)
{
    if (level >= 0)
        level &= 0xff;
    const int x = level / 8 + 1;
    if (x < 0)
        return llQuiet;
    if (x >= 7)
        return llDebug;
    return static_cast<TLogLevel>(x);
}

}  // namespace tessaro
