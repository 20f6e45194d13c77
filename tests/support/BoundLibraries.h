// Binds a library set from the program folder's LibAV once per test program.
// Header-only: the support library itself links nothing of the engine.
#pragma once

#include <gtest/gtest.h>

#include "TestMedia.h"
#include "engine/loader/FFmpegLoader.h"

namespace tessaro::test {

inline bool LoadFromProgramFolder(const TLibrarySet& set)
{
    FFmpegLoader().SetLibraryPath(LibAVPath());
    return FFmpegLoader().LoadSet(set);
}

inline void BindConverterLibraries()
{
    static const bool loaded = LoadFromProgramFolder(ConverterLibraries);
    ASSERT_TRUE(loaded) << FFmpegLoader().LastErrMsg();
}

inline void BindProbeLibraries()
{
    static const bool loaded = LoadFromProgramFolder(ProbeLibraries);
    ASSERT_TRUE(loaded) << FFmpegLoader().LastErrMsg();
}

inline void BindPlayerLibraries()
{
    static const bool loaded = LoadFromProgramFolder(PlayerLibraries);
    ASSERT_TRUE(loaded) << FFmpegLoader().LastErrMsg();
}

}  // namespace tessaro::test
