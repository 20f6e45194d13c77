#include "ProbeTestSupport.h"

#include <gtest/gtest.h>

#include "media/probe/ProbeEngine.h"

namespace tessaro::test {

void LoadProbeLibraries()
{
    static bool loaded = FFmpegLoader().LoadSet(ProbeLibraries);
    ASSERT_TRUE(loaded) << FFmpegLoader().LastErrMsg();
}

}  // namespace tessaro::test
