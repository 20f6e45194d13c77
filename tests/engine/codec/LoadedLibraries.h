// Loads the probe's libraries from the program folder once per test program.
#pragma once

#include <gtest/gtest.h>

#include "TestMedia.h"
#include "engine/loader/FFmpegLoader.h"

namespace tessaro::test {

class LoadedLibraries : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FFmpegLoader().SetLibraryPath(LibAVPath());
        ASSERT_TRUE(FFmpegLoader().LoadSet(ProbeLibraries)) << FFmpegLoader().LastErrMsg();
    }
};

}  // namespace tessaro::test
