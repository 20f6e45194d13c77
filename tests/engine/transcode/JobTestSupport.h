// Shared pieces of the transcoder tests: a job on the converter's libraries,
// bound from the program folder.
#pragma once

#include <gtest/gtest.h>

#include "BoundLibraries.h"
#include "LogCapture.h"
#include "MessageOf.h"
#include "TestMedia.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/transcode/CustomFFmpeg.h"

namespace tessaro::test {

// A job reset on bound libraries, as the component builds one.
class JobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindConverterLibraries();
        job = std::make_unique<TCustomFFmpeg>(4);
        job->Reset();
    }
    std::unique_ptr<TCustomFFmpeg> job;
};

}  // namespace tessaro::test
