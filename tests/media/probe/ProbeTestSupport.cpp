#include "ProbeTestSupport.h"

#include <gtest/gtest.h>

#include "TestMedia.h"
#include "engine/loader/FFmpegLoader.h"

namespace tessaro::test {

void LoadProbeLibraries()
{
    static bool loaded = [] {
        FFmpegLoader().SetLibraryPath(LibAVPath());
        return FFmpegLoader().LoadSet(ProbeLibraries);
    }();
    ASSERT_TRUE(loaded) << FFmpegLoader().LastErrMsg();
}

}  // namespace tessaro::test
