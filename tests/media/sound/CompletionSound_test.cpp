#include <cstdint>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "BoundLibraries.h"
#include "TestMedia.h"
#include "media/sound/CompletionSound.h"

namespace tessaro {
namespace {

// A silent 16-bit mono WAV file of Seconds at 44.1 kHz.
std::string SilentWav(const std::string& name, double seconds)
{
    const std::string path = test::MakeScratchFolder("completion-sound") + "/" + name;
    const uint32_t rate = 44100, bytes = static_cast<uint32_t>(seconds * rate) * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out << std::string(bytes, '\0');
    return path;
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

// Tasks end faster than the chime lasts: each new one cuts off the last.
TEST_F(CompletionSoundTest, ANewSoundCutsOffTheOneStillPlaying)
{
    const std::string longSound = SilentWav("long.wav", 30);
    TCompletionSound sound;
    sound.Play(longSound);
    sound.Play(longSound);
    sound.Play(SilentWav("chime.wav", 0.05));
    sound.WaitForEnd();
    EXPECT_EQ(sound.PlayedCount(), 1);
}

TEST_F(CompletionSoundTest, StopAndTheEndCutOffAPlayingSound)
{
    const std::string longSound = SilentWav("long.wav", 30);
    {
        TCompletionSound sound;
        sound.Play(longSound);
        sound.Stop();
        EXPECT_EQ(sound.PlayedCount(), 0);
        sound.Play(longSound);
    }  // returns without waiting half a minute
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
