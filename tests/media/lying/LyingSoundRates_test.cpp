// The player's sound device and clock with files that claim sample rates no
// device plays: the device opens at a rate devices take, the sound is
// resampled to it, and the position follows the wall clock as the claim
// means it; Stop ends at once.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "BoundLibraries.h"
#include "BoundedChild.h"
#include "LyingFiles.h"
#include "PumpUntil.h"
#include "TestMedia.h"
#include "engine/logger/FFLogger.h"
#include "media/converter/FFConverter.h"
#include "media/player/FFPlayer.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlaybackSync.h"
#include "media/probe/AVProbe.h"

namespace tessaro::test {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long long FileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::string Seconds(double value) { return std::to_string(value) + " s"; }

double ProbedSeconds(const std::string& path)
{
    TAVProbe probe;
    if (!probe.LoadFile(path))
        FailChild("the probe refused " + path + ": " + probe.LastErrMsg());
    TFileStreamInfo info;
    probe.GetFileStreamInfo(info);
    return info.Duration / 1e6;
}

// A quarter second of sound told to last 11025 s: one sample a second.
TEST(LyingSoundRates, OneHertz_PlaysThroughADeviceRate_ThePositionFollowsTheClock_StopEndsAtOnce)
{
    ExpectInBoundedChild(TChildBounds{}, [&] {
        const std::string folder = MakeScratchFolder("lying-rate-1hz");
        const std::string path = WriteLyingFile(LyingFile("wav_1hz"), folder);
        // SDL's disk driver writes what the device plays, in real time.
        const std::string played = folder + "/played.raw";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
        if (!LoadFromProgramFolder(PlayerLibraries))
            FailChild("libraries: " + FFmpegLoader().LastErrMsg());
        TFFPlayer player;
        player.DisableDisplay = true;
        if (!player.Open(path, 0, false))
            FailChild("Open failed: " + player.LastErrMsg());
        if (player.AudioStreamIndex() < 0)
            FailChild("the sound was not opened");
        const Clock::time_point start = Clock::now();
        PumpUntil([&] { return player.CurrentPosition >= 1500000; }, 4000);
        const double elapsed = SecondsSince(start);
        const double position = player.CurrentPosition / 1e6;
        const Clock::time_point stopping = Clock::now();
        player.Stop(true);
        const double stopped = SecondsSince(stopping);
        const double framesPerSecond = FileSize(played) / 4.0 / SecondsSince(start);
        if (std::fabs(position - elapsed) > 0.6)
            FailChild("position " + Seconds(position) + " after " + Seconds(elapsed));
        if (stopped > 1)
            FailChild("Stop took " + Seconds(stopped));
        // The slowest rate devices take, about: 8000 stereo frames a second.
        if (framesPerSecond < 4000 || framesPerSecond > 16000)
            FailChild("the device played " + std::to_string(framesPerSecond) + " frames a second");
        EndChild("position " + Seconds(position) + " after " + Seconds(elapsed) + ", device " +
                 std::to_string(framesPerSecond) + " frames/s, stopped in " + Seconds(stopped));
    });
}

// Pictures with sound that claims 2147483647 Hz: the sound is refused, the
// pictures play on their own clock, which no sound arithmetic disturbs.
TEST(LyingSoundRates, HugeRateInAVideo_TheSoundIsRefused_ThePicturesPlay_PositionsStayInTheFile)
{
    ExpectInBoundedChild(TChildBounds{}, [&] {
        const std::string folder = MakeScratchFolder("lying-rate-huge");
        const std::string path = WriteLyingFile(LyingFile("avi_sound_2147483647hz"), folder);
        if (!LoadFromProgramFolder(PlayerLibraries))
            FailChild("libraries: " + FFmpegLoader().LastErrMsg());
        TFFPlayer player;
        bool ended = false;
        int64_t highest = -1, lowest = INT64_MAX;
        player.OnPosition = [&](TCustomPlayer*, int64_t pts) {
            highest = std::max(highest, pts);
            lowest = std::min(lowest, pts);
        };
        player.OnState = [&](TCustomPlayer*, TPlayState state) { ended |= state == psEnd; };
        if (!player.Open(path, 0, false))
            FailChild("Open failed: " + player.LastErrMsg());
        if (player.AudioStreamIndex() >= 0)
            FailChild("the sound was opened");
        if (player.VideoStreamIndex() < 0)
            FailChild("the pictures were not opened");
        const Clock::time_point start = Clock::now();
        PumpUntil([&] { return ended; }, 5000);
        const double elapsed = SecondsSince(start);
        const Clock::time_point stopping = Clock::now();
        player.Stop(true);
        const double stopped = SecondsSince(stopping);
        // 16 pictures at 25 a second: 0.64 s.
        if (!ended)
            FailChild("the playback did not end after " + Seconds(elapsed));
        if (lowest < 0 || highest > 700000)
            FailChild("positions from " + std::to_string(lowest) + " to " + std::to_string(highest) + " us");
        if (stopped > 1)
            FailChild("Stop took " + Seconds(stopped));
        EndChild("ended after " + Seconds(elapsed) + ", positions up to " + std::to_string(highest) + " us");
    });
}

// The lowest rate a conversion takes, to the highest a device plays: each
// block of sound becomes some two hundred times as much, resampled in pieces,
// and all of it reaches the output.
TEST(LyingSoundRates, LowestConvertedRate_ResampledInPieces_KeepsItsLength)
{
    ExpectInBoundedChild(TChildBounds{}, [&] {
        const std::string folder = MakeScratchFolder("lying-rate-1000hz");
        // About 11000 stereo frames told to last about 11 s.
        const TLyingFile claim{"wav_1000hz", "lying_source.wav", TLie::SoundRate, 1000};
        const std::string path = WriteLyingFile(claim, folder);
        if (!LoadFromProgramFolder(ConverterLibraries))
            FailChild("libraries: " + FFmpegLoader().LastErrMsg());
        FFLogger()->SetTriggerEventInMainThread(false);
        const std::string output = folder + "/converted.wav";
        TFFConverter converter;
        bool allDone = false;
        TTerminateInfo task;
        converter.OnTerminate = [&](TCustomFFConverter*, const TTerminateInfo& info) {
            if (info.TaskIndex < 0)
                allDone = true;
            else
                task = info;
        };
        const int index = converter.AddTask(path, nullptr);
        TOutputOptions options;
        options.AudioCodec = "pcm_s16le";
        options.AudioSampleRate = 192000;
        options.AudioChannels = 2;
        if (index < 0 || !converter.SetOutputFile(index, output, &options))
            FailChild("the task was refused: " + converter.LastErrMsg);
        converter.StartTask(1);
        if (!PumpUntil([&] { return allDone; }, 15000))
            FailChild("the batch did not end");
        if (!task.Finished)
            FailChild("the task failed: " + task.ExceptionMsg + " / " + task.Cause);
        const double claimed = ProbedSeconds(path), converted = ProbedSeconds(output);
        if (claimed < 11 || std::fabs(converted - claimed) > 0.01)
            FailChild("the output holds " + Seconds(converted) + " of the " + Seconds(claimed) + " claimed");
        EndChild("converted " + Seconds(converted) + " of sound");
    });
}

// The arithmetic of the sound's clock holds for any rate and channel count
// a decoder may report, up to the largest an int holds.
TEST(LyingSoundRates, AudioClockArithmetic_DoesNotOverflowAtTheLargestRate)
{
    TPlaybackState playback;
    playback.AudioChannels = 2;
    playback.AudioClock = 10.0;
    playback.AudioBufSize = 4096;
    playback.AudioBufIndex = 0;
    for (int rate : {8000, 192000, 2147483647}) {
        playback.AudioSampleRate = rate;
        const double expected = 10.0 - 4096.0 / (4.0 * rate);
        EXPECT_NEAR(GetAudioClock(playback), expected, 1e-9) << rate << " Hz";
    }
}

}  // namespace
}  // namespace tessaro::test
