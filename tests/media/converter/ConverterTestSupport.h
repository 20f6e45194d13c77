// Shared pieces of the conversion component tests: bound libraries, a
// component whose events are recorded, and job bodies that stand in for the
// transcode where a real conversion is not the point.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BoundLibraries.h"
#include "MessageOf.h"
#include "PumpUntil.h"
#include "TestMedia.h"
#include "media/converter/FFConverter.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "platform/core/MainThread.h"

namespace tessaro::test {

struct TRecordedTerminate {
    TTerminateInfo Info;
    bool OnMainThread = false;
};

// A body that runs Rounds short rounds with a pause point at the top of
// each, like the transcode loop, and ends early when asked to stop.
inline TTranscodeBody RoundsBody(int rounds, std::chrono::milliseconds round = std::chrono::milliseconds(5))
{
    return [rounds, round](TCustomFFmpeg& job) {
        for (int i = 0; i < rounds && !job.StopRequested; ++i) {
            job.PassPausePoint();
            std::this_thread::sleep_for(round);
        }
        job.Finished = !job.StopRequested;
    };
}

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindConverterLibraries();
        FFLogger()->SetTriggerEventInMainThread(false);
        scratch = MakeScratchFolder("converter");
        converter = std::make_unique<TFFConverter>();
        converter->OnTerminate = [this](TCustomFFConverter* sender, const TTerminateInfo& info) {
            EXPECT_EQ(sender, converter.get());
            std::lock_guard lock(mutex);
            terminates.push_back({info, IsMainThread()});
        };
    }
    void TearDown() override
    {
        if (converter) {
            converter->Stop(true);
            converter.reset();
        }
    }

    // A task on Clip with one output in the scratch folder; its index.
    int AddConvertibleTask(const std::string& clip = "mpeg4_mp3.avi", const std::string& ext = ".avi")
    {
        int index = converter->AddTask(MediaPath(clip), nullptr);
        EXPECT_GE(index, 0) << converter->LastErrMsg;
        if (index < 0)
            return index;
        std::string out = scratch + "/out" + std::to_string(outputCounter++) + ext;
        EXPECT_TRUE(converter->SetOutputFile(index, out, nullptr)) << converter->LastErrMsg;
        return index;
    }

    std::vector<TRecordedTerminate> Terminates()
    {
        std::lock_guard lock(mutex);
        return terminates;
    }
    bool AllDoneSeen()
    {
        std::lock_guard lock(mutex);
        for (auto& t : terminates)
            if (t.Info.TaskIndex == -1)
                return true;
        return false;
    }
    int CountOf(int taskIndex)
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (auto& t : terminates)
            n += t.Info.TaskIndex == taskIndex;
        return n;
    }

    std::string scratch;
    int outputCounter = 0;
    std::unique_ptr<TFFConverter> converter;
    std::mutex mutex;
    std::vector<TRecordedTerminate> terminates;
};

}  // namespace tessaro::test
