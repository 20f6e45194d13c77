// Binds a library set from the program folder's LibAV once per test program.
// Header-only: the support library itself links nothing of the engine.
#pragma once

#include <gtest/gtest.h>

#include "TestMedia.h"
#include "engine/loader/FFmpegLoader.h"

namespace tessaro::test {

inline void BindConverterLibraries()
{
    static const bool loaded = [] {
        FFmpegLoader().SetLibraryPath(LibAVPath());
        return FFmpegLoader().LoadSet(ConverterLibraries);
    }();
    ASSERT_TRUE(loaded) << FFmpegLoader().LastErrMsg();
}

}  // namespace tessaro::test
