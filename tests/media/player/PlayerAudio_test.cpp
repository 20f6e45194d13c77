// The samples the player hands to SDL, written to a file by SDL's disk driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "PlayerTestSupport.h"
#include "TestMedia.h"

namespace tessaro::test {
namespace {

// Writes the low `bytes` bytes of value, least significant first, as WAV headers need; 44100 in 4
// bytes comes out as 0x44, 0xAC, 0x00, 0x00.
void PutLE(std::ofstream& file, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file.put(static_cast<char>(value >> (8 * i) & 0xFF));
}

// 44.1 kHz signed 16-bit samples alternating +1001 and -1001 on every channel.
void WriteAlternatingWav(const std::string& path, int seconds, int channels = 1)
{
    // For 3 seconds of mono: 132300 frames, 132300 samples and 264600 data bytes; six channels
    // multiply the samples and bytes by six.
    const uint32_t rate = 44100, frames = rate * seconds, samples = frames * channels, dataBytes = samples * 2;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write("RIFF", 4);
    // The RIFF size counts everything after this field: 36 header bytes ("WAVE", the 24-byte fmt
    // chunk, "data" and its size) plus the samples.
    PutLE(file, 36 + dataBytes, 4);
    file.write("WAVEfmt ", 8);
    PutLE(file, 16, 4);
    PutLE(file, 1, 2);  // PCM
    PutLE(file, channels, 2);
    PutLE(file, rate, 4);
    // Byte rate is the sample rate times the block alignment written next (2 bytes per channel).
    PutLE(file, rate * 2 * channels, 4);
    PutLE(file, 2 * channels, 2);
    PutLE(file, 16, 2);
    file.write("data", 4);
    PutLE(file, dataBytes, 4);
    // The sign follows the frame index (i / channels), so all channels of one frame carry the same
    // value; the uint16_t cast keeps -1001's two's-complement bits.
    for (uint32_t i = 0; i < samples; ++i)
        PutLE(file, static_cast<uint16_t>((i / channels) % 2 ? -1001 : 1001), 2);
}

// Reinterprets the raw bytes as native-endian 16-bit samples; an odd trailing byte is dropped, and
// a missing or empty file gives an empty vector.
std::vector<int16_t> ReadSamples(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

struct TVolumeCase {
    const char* name;
    int volume;
    bool mute;
    int expected;  // magnitude of every sample that is not silence
};

class PlayerAudioOutput : public ::testing::TestWithParam<TVolumeCase> {
protected:
    // The environment is set before the player opens SDL's audio, so the disk driver writes into
    // this case's own scratch file.
    void SetUp() override
    {
        BindPlayerLibraries();
        std::string folder = MakeScratchFolder("player-audio");
        wav = folder + "/alternating.wav";
        output = folder + "/output.raw";
        WriteAlternatingWav(wav, 3);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    }
    std::string wav, output;
};

TEST_P(PlayerAudioOutput, VolumeScalesSamplesTowardZero_MuteAndZeroWriteSilence)
{
    const TVolumeCase& c = GetParam();
    TFFPlayer player;
    // Volume runs to 128; the "Half" case expects 1001 × 64 / 128 = 500.5 to come out as 500.
    player.AudioVolume = c.volume;
    player.Mute = c.mute;
    player.DisableDisplay = true;
    ASSERT_TRUE(player.Open(wav, 0, false)) << player.LastErrMsg();
    PumpFor(800);
    int64_t position = player.CurrentPosition;
    player.Stop(true);
    // The position must have advanced, or a stalled player would pass the silent cases without
    // producing any sound.
    EXPECT_GT(position, 300000);

    std::vector<int16_t> samples = ReadSamples(output);
    ASSERT_GT(samples.size(), 10000u);
    int loud = 0, wrong = 0;
    // Zero samples are skipped as silence, so output written around the playback does not count;
    // every other sample must have exactly the expected magnitude.
    for (int16_t s : samples) {
        if (s == 0)
            continue;
        ++loud;
        wrong += std::abs(s) != c.expected;
    }
    EXPECT_EQ(wrong, 0);
    // Zero volume and mute must leave the whole output silent.
    if (c.expected == 0)
        EXPECT_EQ(loud, 0);
    else
        EXPECT_GT(loud, 10000);
}

TEST_F(PlayerAudioOutput, SixChannels_AreDownmixedToStereo)
{
    // The six-channel file goes into the same scratch folder as the fixture's mono file.
    std::string six = wav.substr(0, wav.rfind('/')) + "/six.wav";
    WriteAlternatingWav(six, 3, 6);
    TFFPlayer player;
    player.DisableDisplay = true;
    // The clock starts before Open, so the measured time includes opening the file.
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.Open(six, 0, false)) << player.LastErrMsg();
    EXPECT_GE(player.AudioStreamIndex(), 0);
    PumpFor(1000);
    player.Stop(true);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<int16_t> samples = ReadSamples(output);
    // The disk driver writes in real time: about 44100 stereo frames a second.
    double framesPerSecond = samples.size() / 2.0 / seconds;
    EXPECT_GT(framesPerSecond, 25000);
    EXPECT_LT(framesPerSecond, 60000);
    int loud = 0;
    for (int16_t s : samples)
        loud += s != 0;
    EXPECT_GT(loud, 10000);
}

// Each case's name field becomes the test name.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerAudioOutput,
                         ::testing::Values(TVolumeCase{"Full", 128, false, 1001},
                                           TVolumeCase{"Half", 64, false, 500},
                                           TVolumeCase{"Zero", 0, false, 0},
                                           TVolumeCase{"Muted", 128, true, 0}),
                         [](const ::testing::TestParamInfo<TVolumeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tessaro::test
