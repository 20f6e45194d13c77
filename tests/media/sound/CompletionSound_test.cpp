#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "BoundLibraries.h"
#include "SilentWav.h"
#include "TestMedia.h"
#include "media/sound/CompletionSound.h"

namespace tessaro {
namespace {

// A silent 16-bit mono WAV file of Seconds at Rate.
std::string SilentWav(const std::string& name, double seconds, uint32_t rate = 44100)
{
    const std::string path = test::MakeScratchFolder("completion-sound") + "/" + name;
    test::WriteSilentWav(path, seconds, rate);
    return path;
}

// Two minutes: a sound that is not cut off outlasts every limit below.
std::string LongSound() { return SilentWav("long.wav", 120, 8000); }

// Runs Action on a thread of its own; true when it returned within Limit_ms.
// A thread still in it then is left to finish alone (the test fails instead
// of waiting out a two-minute sound): Action owns what it uses.
bool EndsWithin(std::function<void()> action, int limit_ms = 10000)
{
    std::packaged_task<void()> task(std::move(action));
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool ended = done.wait_for(std::chrono::milliseconds(limit_ms)) == std::future_status::ready;
    if (ended)
        runner.join();
    else
        runner.detach();
    return ended;
}

class CompletionSoundTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindPlayerLibraries(); }
};

TEST_F(CompletionSoundTest, EachSoundPlaysToItsEndOnce)
{
    const std::string chime = SilentWav("chime.wav", 0.05);
    TCompletionSound sound;
    sound.Play(chime);
    sound.WaitForEnd();
    EXPECT_EQ(sound.PlayedCount(), 1);
    sound.Play(chime);
    sound.WaitForEnd();
    EXPECT_EQ(sound.PlayedCount(), 2);
}

// Tasks end faster than the chime lasts: each new one cuts off the one
// playing.
TEST_F(CompletionSoundTest, ANewSoundCutsOffTheOneStillPlaying)
{
    const std::string longSound = LongSound();
    auto sound = std::make_shared<TCompletionSound>();
    sound->Play(longSound);
    ASSERT_TRUE(sound->WaitUntilStarted(1, 10000));
    sound->Play(longSound);
    ASSERT_TRUE(sound->WaitUntilStarted(2, 10000));
    sound->Play(SilentWav("chime.wav", 0.05));
    ASSERT_TRUE(EndsWithin([sound] { sound->WaitForEnd(); }));
    EXPECT_EQ(sound->StartedCount(), 3);
    EXPECT_EQ(sound->PlayedCount(), 1);
}

// Stop, and the sound's end with its owner, cut off a sound that plays.
TEST_F(CompletionSoundTest, StopAndTheEndCutOffAPlayingSound)
{
    const std::string longSound = LongSound();
    auto sound = std::make_shared<TCompletionSound>();
    sound->Play(longSound);
    ASSERT_TRUE(sound->WaitUntilStarted(1, 10000));
    EXPECT_TRUE(EndsWithin([sound] { sound->Stop(); }));
    EXPECT_EQ(sound->PlayedCount(), 0);
    sound->Play(longSound);
    ASSERT_TRUE(sound->WaitUntilStarted(2, 10000));
    // The last owner goes on the runner's thread.
    EXPECT_TRUE(EndsWithin([owner = std::move(sound)]() mutable { owner.reset(); }));

    TCompletionSound unused;
    unused.Stop();
    unused.WaitForEnd();
    EXPECT_EQ(unused.PlayedCount(), 0);
}

TEST_F(CompletionSoundTest, AFileThatIsNoSoundPlaysNothing)
{
    TCompletionSound sound;
    sound.Play(test::MediaPath("garbage.avi"));
    sound.Play(test::MediaPath("no-such-file.wav"));
    sound.WaitForEnd();
    EXPECT_EQ(sound.PlayedCount(), 0);
}

}  // namespace
}  // namespace tessaro
