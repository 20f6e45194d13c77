// Playing real clips: open, position, pause and resume, stop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>
#include <thread>

#include "PlayerTestAccess.h"
#include "PlayerTestSupport.h"
#include "LogCapture.h"
#include "TestExports.h"
#include "SilentWav.h"
#include "TestMedia.h"
#include "media/sound/CompletionSound.h"

namespace tessaro::test {
namespace {

using Clock = std::chrono::steady_clock;
using TEntry = TPlayerLog::TEntry;

int64_t ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

class PlayerPlayback : public ::testing::Test {
protected:
    void SetUp() override { BindPlayerLibraries(); }

    TFFPlayer player;
    TPlayerLog log;
};

// A hook that captures a test's locals must stop before they go: declared
// after them, this stops the playback (and its hook) first.
struct TStopPlaybackAtEnd {
    TFFPlayer& Player;
    ~TStopPlaybackAtEnd() { Player.Stop(true); }
};

TEST_F(PlayerPlayback, OpenMp4_ReportsFileOpenBeforePlayAndAdvances)
{
    log.Attach(player);
    ASSERT_TRUE(player.Open(MediaPath("h264_aac.mp4"), 0, false)) << player.LastErrMsg();
    ASSERT_EQ(log.CountKind(TEntry::FileOpen), 1);
    EXPECT_EQ(log.Entries[0].Width, 1280);
    EXPECT_EQ(log.Entries[0].Height, 720);
    EXPECT_GT(log.Entries[0].Value, 1900000);
    auto start = Clock::now();
    ASSERT_TRUE(PumpUntil([&] { return log.StateCount(psPlay) == 1; }, 2000));
    EXPECT_LT(log.IndexOf(TEntry::FileOpen), log.IndexOf(TEntry::State, psPlay));
    EXPECT_GE(player.VideoStreamIndex(), 0);
    EXPECT_GE(player.AudioStreamIndex(), 0);
    ASSERT_TRUE(PumpUntil([&] { return player.CurrentPosition > 400000; }, 3000));

    auto t = Clock::now();
    player.Pause();
    EXPECT_LT(ElapsedMs(t), 500);
    EXPECT_TRUE(player.Paused());
    // The pictures queued before the pause are still shown when due.
    PumpFor(500);
    int64_t held = player.CurrentPosition;
    PumpFor(500);
    EXPECT_EQ(player.CurrentPosition, held);
    t = Clock::now();
    player.Resume();
    EXPECT_LT(ElapsedMs(t), 500);
    PumpFor(300);
    EXPECT_GT(player.CurrentPosition, held);
    // A file cannot pause its reading: the position goes on from where it
    // stood (catching up with the sound at most), it does not jump by the
    // second spent paused.
    EXPECT_LT(player.CurrentPosition, held + 1000000);

    t = Clock::now();
    player.Stop(true);
    EXPECT_LT(ElapsedMs(t), 2500);
    EXPECT_EQ(log.StateCount(psStop), 1);
    EXPECT_EQ(log.StateCount(psPause), 1);
    EXPECT_EQ(log.StateCount(psResume), 1);
    EXPECT_FALSE(player.Playing());
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

class PlayerClips : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindPlayerLibraries();
        log.Attach(player);
    }
    int64_t DurationReported() const
    {
        int i = log.IndexOf(TEntry::FileOpen);
        return i < 0 ? -1 : log.Entries[i].Value;
    }
    int64_t FramePts()
    {
        int64_t pts = -2;
        player.GetCurrentFrame(pts);
        return pts;
    }

    TFFPlayer player;
    TPlayerLog log;
};

TEST_F(PlayerClips, AfterASecondAndAHalfOfWallTime_PositionIsNearThere)
{
    ASSERT_TRUE(player.Open(MediaPath("h264_aac.mp4"), 0, false)) << player.LastErrMsg();
    // The playback (sound and pictures) starts with the first picture.
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0; }, 10000));
    auto start = Clock::now();
    PumpUntil([&] { return ElapsedMs(start) >= 1500; }, 2000);
    int64_t position = player.CurrentPosition;
    EXPECT_GE(position, 1200000);
    EXPECT_LE(position, 1900000);
}

TEST_F(PlayerClips, PlayToEnd_RaisesEndOnceWithDurationLast_AndSeekToStartPlaysAgain)
{
    ASSERT_TRUE(player.Open(MediaPath("h264_aac.mp4"), 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return log.StateCount(psEnd) > 0; }, 5000));
    PumpFor(600);
    EXPECT_EQ(log.StateCount(psEnd), 1);
    EXPECT_EQ(log.LastPosition(), DurationReported());

    size_t before = log.Entries.size();
    player.Seek(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return player.CurrentPosition < 500000; }, 2000));
    PumpFor(500);
    EXPECT_GT(player.CurrentPosition, 300000);
    EXPECT_LT(player.CurrentPosition, 1500000);
    bool positionsAgain = false;
    for (size_t i = before; i < log.Entries.size(); ++i)
        positionsAgain |= log.Entries[i].What == TEntry::Position && log.Entries[i].Value < 1000000;
    EXPECT_TRUE(positionsAgain);
}

TEST_F(PlayerClips, SeekPastEnd_ClampsAndRaisesEnd)
{
    ASSERT_TRUE(player.Open(MediaPath("h264_aac.mp4"), 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return log.StateCount(psPlay) == 1; }, 2000));
    player.Seek(0, 100000000);
    ASSERT_TRUE(PumpUntil([&] { return log.StateCount(psEnd) > 0; }, 2000));
    PumpFor(300);
    EXPECT_EQ(log.LastPosition(), DurationReported());
}

// A seek shows the picture at its target: the last one that starts at or
// before it, so within one picture (at most 1/25 s here) below it. A
// millisecond of slack: the times are rounded on the way.
constexpr int64_t OnePicture_us = 40000;
bool AtTarget(int64_t time, int64_t target) { return time <= target + 1000 && time > target - OnePicture_us - 1000; }

// Paused seeks in indexed files (AVI, MP4), in files whose seeks follow
// packet times (MPEG-TS, MPEG-PS: a seek there lands on any packet), in one
// whose key frames are 8.33 s apart, and in a variable-rate one with a gap
// between its pictures at 160 and 320 ms, where the picture on screen at a
// target is further below it than the nominal rate's picture.
struct TPausedSeekCase {
    const char* Clip;
    std::vector<int64_t> Targets;
    // The time of the picture each target shows, when not the one of the
    // nominal rate's picture at or below it.
    std::vector<int64_t> Shown = {};
};

class PlayerPausedSeeks : public PlayerClips, public ::testing::WithParamInterface<TPausedSeekCase> {};

TEST_P(PlayerPausedSeeks, ShowThePictureAtTheTarget_AndReportItsTime)
{
    const std::string path = MediaPath(GetParam().Clip);
    std::vector<int64_t> keys = KeyFrameTimes(path);
    ASSERT_FALSE(keys.empty());
    ASSERT_TRUE(player.Open(path, 0, true)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0; }, 5000));
    EXPECT_NEAR(FramePts(), keys[0], 1000);
    const std::vector<int64_t>& shown = GetParam().Shown;
    for (size_t i = 0; i < GetParam().Targets.size(); ++i) {
        const int64_t target = GetParam().Targets[i];
        auto there = [&](int64_t time) {
            return shown.empty() ? AtTarget(time, target) : std::llabs(time - shown[i]) <= 1000;
        };
        player.Seek(0, target);
        ASSERT_TRUE(PumpUntil([&] { return there(FramePts()) && there(log.LastPosition()); }, 5000))
            << "target " << target << ": picture at " << FramePts() << ", position " << log.LastPosition();
        // Nothing else comes after it: the paused playback rests there.
        PumpFor(200);
        EXPECT_TRUE(there(FramePts())) << "target " << target << ": picture at " << FramePts();
        EXPECT_TRUE(there(player.CurrentPosition)) << "target " << target;
        EXPECT_TRUE(player.Paused());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, PlayerPausedSeeks,
    ::testing::Values(TPausedSeekCase{"mpeg4_mp3.avi", {500000, 1300000, 900000, 1000000}},
                      TPausedSeekCase{"mpeg2_mp2.ts", {500000, 1300000, 900000, 1000000}},
                      TPausedSeekCase{"mpeg2_mp2.mpg", {500000, 1300000, 900000, 1000000}},
                      TPausedSeekCase{"h264_bframes.mp4", {500000, 1300000, 900000, 1000000}},
                      TPausedSeekCase{"long_gop.mp4", {5000000, 2000000, 9000000, 8400000, 8200000}},
                      TPausedSeekCase{"vfr_gap.mp4", {250000, 330000, 160000, 300000, 100000},
                                      {160000, 320000, 160000, 160000, 80000}}),
    [](const auto& info) {
        std::string name = info.param.Clip;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Indexed files (AVI) and files whose seeks follow packet times (MPEG-TS,
// MPEG-PS: a seek there lands on any packet, not on a key frame).
class PlayerSeeks : public PlayerClips, public ::testing::WithParamInterface<const char*> {};

// Position reports of the time line that starts at Target: from Target on
// (the first within the time the clock ran since), none below it after.
void ExpectReportsFromTarget(const TPlayerLog& log, size_t from, int64_t target)
{
    const int64_t newLine = target - OnePicture_us - 1000;
    int first = -1;
    for (size_t i = from; i < log.Entries.size(); ++i)
        if (log.Entries[i].What == TEntry::Position && log.Entries[i].Value >= newLine) {
            first = static_cast<int>(i);
            break;
        }
    ASSERT_GE(first, 0) << "no report from the target " << target;
    EXPECT_LT(log.Entries[first].Value, target + 150000) << "the first report is past the target " << target;
    for (size_t i = first; i < log.Entries.size(); ++i)
        if (log.Entries[i].What == TEntry::Position)
            EXPECT_GE(log.Entries[i].Value, newLine) << "report " << i;
}

TEST_P(PlayerSeeks, SeekWhilePlaying_ReportsPositionsOnTheNewTimeLineFromTheTarget)
{
    const std::string path = MediaPath(GetParam());
    std::vector<int64_t> keys = KeyFrameTimes(path);
    ASSERT_GE(keys.size(), 4u);
    // Just before the fourth key frame, far from the third one.
    const int64_t target = keys[3] - 20000;
    ASSERT_TRUE(player.Open(path, 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return log.LastPosition() > 50000; }, 5000));
    ASSERT_LT(log.LastPosition(), keys[2] - 300000) << "the clip played too far before the seek";
    player.Seek(0, target);
    // Reports of the old time line may still arrive until the seek is carried out.
    ASSERT_TRUE(PumpUntil([&] { return log.LastPosition() >= target - OnePicture_us; }, 5000));
    const size_t from = log.Entries.size() - 1;
    // It stays on the new time line and the pictures come from there.
    ASSERT_TRUE(PumpUntil([&] { return log.LastPosition() > target + 200000; }, 5000));
    EXPECT_GE(FramePts(), target - OnePicture_us - 1000);
    ExpectReportsFromTarget(log, from, target);
}

// The sound before the target is not played. (A program stream carries the
// sound of a moment after its pictures, about half a second here: the packets
// that follow the key frame in the file hold earlier sound.)
TEST_P(PlayerSeeks, SeekThenPlay_SoundStartsAtTheTarget)
{
    const std::string path = MediaPath(GetParam());
    std::vector<int64_t> keys = KeyFrameTimes(path);
    ASSERT_GE(keys.size(), 5u);
    // Near the end first, then back into the middle.
    const size_t n = keys.size(), k = std::min<size_t>(6, n - 3);
    ASSERT_TRUE(player.Open(path, 0, true)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0; }, 5000));
    int64_t target = 0;
    for (int64_t t : {(keys[n - 2] + keys[n - 1]) / 2, (keys[k] + keys[k + 1]) / 2}) {
        target = t;
        player.Seek(0, target);
        ASSERT_TRUE(PumpUntil([&] { return AtTarget(FramePts(), target); }, 5000)) << "target " << target;
    }
    player.Resume();
    int64_t sound = -1;
    ASSERT_TRUE(PumpUntil([&] { return (sound = TPlayerTestAccess::SoundClockAfterSeek(player)) >= 0; }, 5000));
    // Within a sound packet before the target; the clock may have run a little.
    EXPECT_GE(sound, target - 50000) << "the sound started before the target " << target;
    EXPECT_LE(sound, target + 300000);
}

// Seeks that follow one another before the pictures of the earlier ones were
// decoded: once it plays, the playback reports positions on the time line of
// the last one.
TEST_P(PlayerSeeks, SeeksInQuickSuccession_PositionsGoOnFromTheLastOne)
{
    const std::string path = MediaPath(GetParam());
    std::vector<int64_t> keys = KeyFrameTimes(path);
    ASSERT_GE(keys.size(), 4u);
    ASSERT_TRUE(player.Open(path, 0, true)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0; }, 5000));
    TPlaybackHost& host = TPlayerTestAccess::Host(player);
    const int64_t last = (keys[2] + keys[3]) / 2;
    for (int64_t target : {keys[1] + 10000, keys[0] + 10000, keys[1] - 10000, last}) {
        player.Seek(0, target);
        ASSERT_TRUE(PumpUntil([&] { return host.SeekDone.IsSet(); }, 5000)) << "target " << target;
    }
    player.Resume();
    const size_t from = log.Entries.size();
    ASSERT_TRUE(PumpUntil([&] { return log.LastPosition() > last + 200000; }, 5000))
        << "no position reported past " << last;
    ExpectReportsFromTarget(log, from, last);
    EXPECT_GE(FramePts(), last - OnePicture_us - 1000) << "the picture is at " << FramePts();
}

INSTANTIATE_TEST_SUITE_P(Clips, PlayerSeeks,
                         ::testing::Values("mpeg4_mp3.avi", "mpeg2_mp2.ts", "mpeg2_mp2.mpg", "long_6s.mpg",
                                           "h264_bframes.mp4"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Key frames 8.33 s apart (one every 250 pictures): a seek to 5 s while
// playing shows the picture at 5 s and plays on from there, the sound too.
TEST_F(PlayerClips, LongGroup_SeekWhilePlaying_ShowsAndPlaysFromTheTarget)
{
    const std::string path = MediaPath("long_gop.mp4");
    ASSERT_EQ(KeyFrameTimes(path).size(), 2u);
    ASSERT_TRUE(player.Open(path, 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return log.LastPosition() > 100000; }, 5000));
    const int64_t target = 5000000;
    const int64_t before = FramePts();
    player.Seek(0, target);
    // No picture between the key frame and the target reaches the screen.
    std::vector<int64_t> between;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const int64_t pts = FramePts();
            if (pts > before + 100000 && pts < target - OnePicture_us - 1000)
                between.push_back(pts);
            return log.LastPosition() >= target - OnePicture_us && AtTarget(FramePts(), target);
        },
        5000));
    EXPECT_TRUE(between.empty()) << "a picture at " << between.front() << " was shown";
    const size_t from = log.Entries.size() - 1;
    ASSERT_TRUE(PumpUntil([&] { return log.LastPosition() > target + 300000; }, 5000));
    ExpectReportsFromTarget(log, from, target);
    EXPECT_GE(FramePts(), target - OnePicture_us - 1000);
    EXPECT_LT(FramePts(), target + 1000000);
    int64_t sound = TPlayerTestAccess::SoundClockAfterSeek(player);
    EXPECT_GE(sound, target - 50000);
}

TEST_F(PlayerClips, StopWait_EndsWithOneStopAndNoThreadLeft)
{
    int threadsBefore = ThreadCount();
    ASSERT_TRUE(player.Open(MediaPath("h264_aac.mp4"), 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return log.StateCount(psPlay) == 1; }, 2000));
    PumpFor(300);
    auto t = Clock::now();
    player.Stop(true);
    EXPECT_LT(ElapsedMs(t), 2500);
    EXPECT_EQ(log.StateCount(psStop), 1);
    PumpFor(200);
    EXPECT_EQ(log.StateCount(psStop), 1);
    EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBefore; }, 1000))
        << ThreadCount() << " threads, " << threadsBefore << " before";
}

TEST_F(PlayerClips, StopRightAfterOpen_WaitsForThePlayThread)
{
    ASSERT_TRUE(player.Open(MediaPath("mpeg4_mp3.avi"), 0, false)) << player.LastErrMsg();
    player.Stop(true);
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(log.StateCount(psStop), 1);
}

TEST_F(PlayerClips, OpenWhilePlaying_DeliversTheOldStopBeforeTheNewFileOpen)
{
    ASSERT_TRUE(player.Open(MediaPath("h264_aac.mp4"), 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return log.StateCount(psPlay) == 1; }, 2000));
    ASSERT_TRUE(player.Open(MediaPath("mpeg4_mp3.avi"), 0, false)) << player.LastErrMsg();
    std::vector<int> fileOpens;
    for (size_t i = 0; i < log.Entries.size(); ++i)
        if (log.Entries[i].What == TEntry::FileOpen)
            fileOpens.push_back(static_cast<int>(i));
    ASSERT_EQ(fileOpens.size(), 2u);
    int stop = log.IndexOf(TEntry::State, psStop);
    ASSERT_GE(stop, 0);
    EXPECT_LT(stop, fileOpens[1]);
    EXPECT_EQ(log.Entries[fileOpens[1]].Width, 320);
    // Nothing of the first file after the second one's open.
    for (size_t i = fileOpens[1] + 1; i < log.Entries.size(); ++i)
        EXPECT_FALSE(log.Entries[i].What == TEntry::State && log.Entries[i].Value == psStop);
    ASSERT_TRUE(PumpUntil([&] { return log.StateCount(psPlay) == 2; }, 2000));
}

TEST_F(PlayerClips, StartPaused_CurrentFrameIsTheFirstPictureAndStays)
{
    ASSERT_TRUE(player.Open(MediaPath("h264_aac.mp4"), 0, true)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0; }, 2000));
    PumpFor(400);
    int64_t pts = -2;
    TBitmap* frame = player.GetCurrentFrame(pts);
    EXPECT_EQ(pts, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Width(), 1280);
    EXPECT_EQ(frame->Height(), 720);
    EXPECT_TRUE(player.Paused());
    EXPECT_EQ(player.CurrentPosition, 0);
}

TEST_F(PlayerClips, AudioOnly_CurrentFrameIsEmptyWhileThePositionAdvances)
{
    ASSERT_TRUE(player.Open(MediaPath("audio.mp3"), 0, false)) << player.LastErrMsg();
    EXPECT_EQ(log.Entries[0].Width, -1);
    EXPECT_EQ(log.Entries[0].Height, -1);
    PumpFor(600);
    int64_t pts = 0;
    TBitmap* frame = player.GetCurrentFrame(pts);
    EXPECT_EQ(frame->Width(), 0);
    EXPECT_EQ(frame->Height(), 0);
    EXPECT_EQ(pts, -1);
    EXPECT_EQ(player.VideoStreamIndex(), -1);
    EXPECT_GT(player.CurrentPosition, 200000);
}

// Paused, an audio-only file plays no sound of a seek: its position is the
// seek's target all the same, as the end's seek back to the start shows.
TEST_F(PlayerClips, AudioOnly_PausedSeekReportsTheTarget)
{
    ASSERT_TRUE(player.Open(MediaPath("audio.mp3"), 0, true)) << player.LastErrMsg();
    for (int64_t target : {1500000, 600000, 0}) {
        player.Seek(0, target);
        ASSERT_TRUE(PumpUntil([&] { return std::llabs(log.LastPosition() - target) <= 1000; }, 5000))
            << "target " << target << ": position " << log.LastPosition();
        EXPECT_TRUE(player.Paused());
    }
}

// No sound device: SDL's audio does not start at all (a driver name that
// does not exist), or it starts and no device opens (the disk driver writing
// into a folder that does not exist).
struct TNoDeviceCase {
    const char* Name;
    const char* Driver;
    const char* DiskFile;
};

class PlayerWithoutSound : public PlayerClips, public ::testing::WithParamInterface<TNoDeviceCase> {
protected:
    void SetUp() override
    {
        PlayerClips::SetUp();
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        savedDriver_ = driver ? driver : "";
        ::setenv("SDL_AUDIODRIVER", GetParam().Driver, 1);
        if (GetParam().DiskFile)
            ::setenv("SDL_DISKAUDIOFILE", GetParam().DiskFile, 1);
    }
    void TearDown() override
    {
        player.Stop(true);
        ::setenv("SDL_AUDIODRIVER", savedDriver_.c_str(), 1);
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
    // Between two reports a second or more apart (as the handler got them)
    // the position moved about as far as the wall clock.
    void ExpectTheClockToRunInRealTime()
    {
        const size_t from = log.Entries.size();
        const TEntry* first = nullptr;
        const TEntry* last = nullptr;
        PumpUntil([&] {
            first = last = nullptr;
            for (size_t i = from; i < log.Entries.size(); ++i) {
                if (log.Entries[i].What != TEntry::Position)
                    continue;
                if (first == nullptr)
                    first = &log.Entries[i];
                last = &log.Entries[i];
            }
            return first != nullptr && last->At - first->At >= std::chrono::seconds(1);
        }, 5000);
        ASSERT_NE(first, nullptr) << "no position reported";
        const double wall_us =
            std::chrono::duration<double, std::micro>(last->At - first->At).count();
        ASSERT_GE(wall_us, 1e6) << "the reports stopped";
        const double rate = static_cast<double>(last->Value - first->Value) / wall_us;
        EXPECT_GT(rate, 0.7);
        EXPECT_LT(rate, 1.3);
    }
    std::string savedDriver_;
};

// An audio-only file plays as a video file does: its clock runs in real time
// on the player's own timer and the waveform shows.
TEST_P(PlayerWithoutSound, AudioOnlyFile_PlaysOnTheTimerWithItsWaveform)
{
    ASSERT_TRUE(player.Open(MediaPath("audio.mp3"), 0, false)) << player.LastErrMsg();
    EXPECT_GE(player.AudioStreamIndex(), 0);
    ASSERT_TRUE(PumpUntil([&] { return log.LastPosition() > 0; }, 3000));
    ExpectTheClockToRunInRealTime();
    EXPECT_TRUE(TPlayerTestAccess::WaveformHasSound(player));
    // Pause holds the clock; the end comes as with a device.
    player.Pause();
    PumpFor(200);
    const int64_t held = player.CurrentPosition;
    PumpFor(300);
    EXPECT_EQ(player.CurrentPosition, held);
    player.Resume();
    player.Seek(0, DurationReported() - 300000);
    EXPECT_TRUE(PumpUntil([&] { return log.StateCount(psEnd) > 0; }, 3000));
}

TEST_P(PlayerWithoutSound, VideoFile_PlaysInRealTime)
{
    ASSERT_TRUE(player.Open(MediaPath("mpeg4_mp3.avi"), 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0 && log.LastPosition() > 0; }, 5000));
    ExpectTheClockToRunInRealTime();
    EXPECT_GT(FramePts(), 500000);
}

// The buffer of the player's own timer is the one allocation made for it:
// when it fails the failure is logged and the pictures play without it.
decltype(ff::av_malloc) g_realMalloc = nullptr;
void* NoTimerBuffer(size_t size)
{
    // 1024 frames of 16-bit samples, mono or stereo.
    return size == 2048 || size == 4096 ? nullptr : g_realMalloc(size);
}

TEST_P(PlayerWithoutSound, NoMemoryForTheTimersBuffer_IsLoggedAndThePicturesPlay)
{
    LogCapture errors(llError);
    g_realMalloc = ff::av_malloc;
    ff::av_malloc = NoTimerBuffer;
    struct TRestore {
        ~TRestore() { ff::av_malloc = g_realMalloc; }
    } restore;
    ASSERT_TRUE(player.Open(MediaPath("mpeg4_mp3.avi"), 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return errors.Contains("av_malloc() failed."); }, 5000));
    const int64_t first = TPlayerTestAccess::ShownPictureTime(player);
    EXPECT_TRUE(PumpUntil([&] { return TPlayerTestAccess::ShownPictureTime(player) > std::max<int64_t>(first, 0); },
                          5000));
    EXPECT_EQ(errors.Count("av_malloc() failed."), 1);
}

INSTANTIATE_TEST_SUITE_P(Drivers, PlayerWithoutSound,
                         ::testing::Values(TNoDeviceCase{"NoDriver", "nonexistent", nullptr},
                                           TNoDeviceCase{"NoDevice", "disk", "/nonexistent-folder/sound.raw"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The completion sound shares SDL's audio with the player: a playback that
// ends, and the player's own end, leave it running for a sound that plays.
TEST_F(PlayerClips, APlaybacksEnd_LeavesSdlsAudioToTheCompletionSound)
{
    // Two minutes of silence, 8 kHz 16-bit mono.
    const std::string wav = MakeScratchFolder("player") + "/long.wav";
    test::WriteSilentWav(wav, 120, 8000);
    TCompletionSound sound;
    sound.Play(wav);
    ASSERT_TRUE(sound.WaitUntilStarted(1, 10000));
    {
        TFFPlayer other;
        ASSERT_TRUE(other.Open(MediaPath("h264_aac.mp4"), 0, false)) << other.LastErrMsg();
        other.Stop(true);
        EXPECT_NE(testff::SDL_WasInit(SDL_INIT_AUDIO), 0u) << "after the playback's end";
    }
    EXPECT_NE(testff::SDL_WasInit(SDL_INIT_AUDIO), 0u) << "after the player's end";
    sound.Stop();
    EXPECT_EQ(sound.PlayedCount(), 0) << "the sound ended before it was cut off";
}

// A phone's portrait clip, stored landscape with a display matrix: the
// player tells and gives its pictures upright.
TEST_F(PlayerClips, PortraitClipStoredLandscape_OpensAndShowsUpright)
{
    ASSERT_TRUE(player.Open(MediaPath("rotated_90.mp4"), 0, true)) << player.LastErrMsg();
    ASSERT_FALSE(log.Entries.empty());
    EXPECT_EQ(log.Entries[0].Width, 180);
    EXPECT_EQ(log.Entries[0].Height, 320);
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0; }, 5000));
    TBitmap* frame = player.CurrentFrame();
    EXPECT_EQ(frame->Width(), 180);
    EXPECT_EQ(frame->Height(), 320);
}

// 4:3 pixels that only the Matroska display size tells: the pictures carry
// the container's pixel aspect, so they show 16:9 as the file means them.
TEST_F(PlayerClips, APixelAspectOnlyTheContainerTells_IsThePicturesAspect)
{
    ASSERT_TRUE(player.Open(MediaPath("marked_container_aspect.mkv"), 0, true)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0; }, 5000));
    AVFramePtr shown(ff::av_frame_alloc());
    int width = 0, height = 0;
    double pts = 0;
    ASSERT_TRUE(TPlayerTestAccess::Host(player).CopyShownPicture(shown.get(), width, height, pts));
    const AVRational aspect = shown->sample_aspect_ratio;
    EXPECT_EQ(int64_t{aspect.num} * 3, int64_t{aspect.den} * 4) << aspect.num << ":" << aspect.den;
}

TEST_F(PlayerClips, OddSizedVideo_ShowsAnEvenPicture)
{
    ASSERT_TRUE(player.Open(MediaPath("odd_321x241.mp4"), 0, true)) << player.LastErrMsg();
    EXPECT_EQ(log.Entries[0].Width, 321);
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0; }, 2000));
    TBitmap* frame = player.CurrentFrame();
    EXPECT_EQ(frame->Width(), 320);
    EXPECT_EQ(frame->Height(), 240);
}

TEST_F(PlayerClips, OpenFromAnEventHandler_IsRefusedNotNested)
{
    bool refused = false;
    std::string text;
    player.OnState = [&](TCustomPlayer*, TPlayState state) {
        if (state == psPlay) {
            refused = !player.Open(MediaPath("mpeg4_mp3.avi"), 0, false);
            text = player.LastErrMsg();
        }
    };
    ASSERT_TRUE(player.Open(MediaPath("h264_aac.mp4"), 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return !text.empty(); }, 2000));
    EXPECT_TRUE(refused);
    EXPECT_EQ(text, "Open refused: the player is busy.");
    EXPECT_EQ(player.FileName, MediaPath("h264_aac.mp4"));
    EXPECT_TRUE(player.Playing());
}

TEST_F(PlayerClips, StateHandlerUnassigned_StopStillEndsTheEventThread)
{
    int threadsBefore = ThreadCount();
    player.OnState = nullptr;
    ASSERT_TRUE(player.Open(MediaPath("mpeg4_mp3.avi"), 0, false)) << player.LastErrMsg();
    PumpFor(200);
    player.Stop(true);
    EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBefore; }, 1000));
}

TEST_F(PlayerClips, HookDrawsIntoThePictureOfTheSizeShown)
{
    int width = 0, height = 0;
    TStopPlaybackAtEnd stopFirst{player};
    player.Hook = true;
    player.OnHook = [&](TCustomPlayer*, TBitmap* bitmap, int64_t) {
        width = bitmap->Width();
        height = bitmap->Height();
        bitmap->Clear(0x0000FF);  // red
    };
    ASSERT_TRUE(player.Open(MediaPath("odd_321x241.mp4"), 0, true)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0; }, 2000));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    TColor pixel = player.CurrentFrame()->Pixel(100, 100);
    EXPECT_GT(pixel & 0xFF, 200u) << std::hex << pixel;
    EXPECT_LT(pixel >> 8 & 0xFF, 60u) << std::hex << pixel;
    EXPECT_LT(pixel >> 16 & 0xFF, 60u) << std::hex << pixel;
}

// Mean brightness of one column of the bitmap.
double ColumnMean(const TBitmap& bitmap, int x)
{
    double sum = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        TColor c = bitmap.Pixel(x, y);
        sum += ((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF)) / 3.0;
    }
    return bitmap.Height() > 0 ? sum / bitmap.Height() : 0;
}

TEST_F(PlayerClips, WidthNotAMultipleOfEight_CurrentFrameAndHookKeepTheRightHandColumns)
{
    // The clip's pattern is a diagonal ramp: every column averages mid-grey.
    std::mutex lock;  // the hook runs on the player's video thread
    std::vector<double> hookColumns;
    TStopPlaybackAtEnd stopFirst{player};
    player.Hook = true;
    player.OnHook = [&](TCustomPlayer*, TBitmap* bitmap, int64_t) {
        std::lock_guard guard(lock);
        if (hookColumns.empty() && bitmap->Width() == 854)
            for (int x = 840; x < 854; ++x)
                hookColumns.push_back(ColumnMean(*bitmap, x));
    };
    ASSERT_TRUE(player.Open(MediaPath("wide_854x480.mp4"), 0, true)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0; }, 5000));
    TBitmap* frame = player.CurrentFrame();
    ASSERT_EQ(frame->Width(), 854);
    for (int x = 840; x < 854; ++x)
        EXPECT_GT(ColumnMean(*frame, x), 60) << "CurrentFrame column " << x;
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard guard(lock);
        return hookColumns.size() == 14u;
    }, 5000));
    std::lock_guard guard(lock);
    for (int i = 0; i < 14; ++i)
        EXPECT_GT(hookColumns[i], 60) << "hook column " << 840 + i;
}

// With B-frames the decode order is not the presentation order: each picture
// carries its own presentation time, not the time of the packet that
// happened to complete it.
TEST_F(PlayerClips, BFrames_PicturesCarryTheirPresentationTimesInOrder)
{
    std::mutex lock;
    std::vector<int64_t> times;
    TStopPlaybackAtEnd stopFirst{player};
    player.Hook = true;
    player.OnHook = [&](TCustomPlayer*, TBitmap*, int64_t pts) {
        std::lock_guard guard(lock);
        times.push_back(pts);
    };
    ASSERT_TRUE(player.Open(MediaPath("h264_bframes.mp4"), 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard guard(lock);
        return times.size() >= 12;
    }, 10000));
    std::lock_guard guard(lock);
    EXPECT_NEAR(times[0], 0, 1000);
    for (size_t i = 1; i < times.size(); ++i) {
        // Late pictures may be skipped, never reordered; 25 fps.
        EXPECT_GT(times[i], times[i - 1]) << "picture " << i;
        EXPECT_NEAR(times[i] % 40000 > 20000 ? times[i] % 40000 - 40000 : times[i] % 40000, 0, 1000)
            << "picture " << i << " at " << times[i];
    }
}

// A threaded HD decoder fills its delay before the first picture: the
// sound must not run ahead meanwhile.
TEST_F(PlayerClips, HdClip_SoundStartsWithTheFirstPicture)
{
    std::atomic<int64_t> callbackAtFirstPicture{-1};
    TStopPlaybackAtEnd stopFirst{player};
    player.Hook = true;
    player.OnHook = [&](TCustomPlayer*, TBitmap*, int64_t) {
        int64_t none = -1;
        callbackAtFirstPicture.compare_exchange_strong(none, TPlayerTestAccess::Host(player).LastAudioCallbackTime.load());
    };
    ASSERT_TRUE(player.Open(MediaPath("h264_aac.mp4"), 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return callbackAtFirstPicture >= 0; }, 5000));
    EXPECT_EQ(callbackAtFirstPicture, 0) << "the sound played before the first picture was ready";
    ASSERT_TRUE(PumpUntil([&] { return TPlayerTestAccess::Host(player).LastAudioCallbackTime != 0; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return player.CurrentPosition > 300000; }, 5000));
}

TEST_F(PlayerClips, FilterTextThatDoesNotParse_PlaysTheSoundWithoutPictures)
{
    player.VideoFilters = "no_such_filter=1";
    ASSERT_TRUE(player.Open(MediaPath("mpeg4_mp3.avi"), 0, false)) << player.LastErrMsg();
    // The sound does not wait for a picture that never comes.
    ASSERT_TRUE(PumpUntil([&] { return TPlayerTestAccess::Host(player).LastAudioCallbackTime != 0; }, 5000));
    EXPECT_EQ(FramePts(), -1);
    EXPECT_GE(player.AudioStreamIndex(), 0);
}

TEST_F(PlayerClips, UserFilterSitsBetweenDecoderAndPicture)
{
    player.VideoFilters = "crop=160:120:0:0";
    ASSERT_TRUE(player.Open(MediaPath("mpeg4_mp3.avi"), 0, true)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return FramePts() >= 0; }, 2000));
    EXPECT_EQ(player.CurrentFrame()->Width(), 160);
    EXPECT_EQ(player.CurrentFrame()->Height(), 120);
}

TEST_F(PlayerClips, DisableDisplay_LeavesVideoDisabledAndPlaysTheSound)
{
    player.DisableDisplay = true;
    ASSERT_TRUE(player.Open(MediaPath("mpeg4_mp3.avi"), 0, false)) << player.LastErrMsg();
    EXPECT_TRUE(player.DisableVideo);
    EXPECT_EQ(player.VideoStreamIndex(), -1);
    PumpFor(500);
    EXPECT_GT(player.CurrentPosition, 100000);
}

// The play thread's look at SDL's queue, replaced so that it hears nothing
// while a playback is open.
decltype(ff::SDL_FilterEvents) g_realFilter = nullptr;
std::atomic<TCustomPlayer*> g_deafPlayer{nullptr};
void DeafFilter(SDL_EventFilter filter, void* userdata)
{
    TCustomPlayer* player = g_deafPlayer;
    if (player != nullptr && player->Playing())
        return;
    g_realFilter(filter, userdata);
}

TEST_F(PlayerClips, PlayThreadThatDoesNotAnswer_IsClosedByStopAndEndsSdlItself)
{
    int threadsBefore = ThreadCount();
    // Put in before the play thread exists, and deaf only once it plays.
    g_realFilter = ff::SDL_FilterEvents;
    ff::SDL_FilterEvents = DeafFilter;
    ASSERT_TRUE(player.Open(MediaPath("mpeg4_mp3.avi"), 0, false)) << player.LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return log.StateCount(psPlay) == 1; }, 2000));
    g_deafPlayer = &player;
    auto t = Clock::now();
    player.Stop(true);
    int64_t elapsed = ElapsedMs(t);
    ff::SDL_FilterEvents = g_realFilter;
    g_deafPlayer = nullptr;
    // Closed by force after 10 (demuxer in a read) or 20 counted slices of 100 ms.
    EXPECT_GE(elapsed, 1000);
    EXPECT_LT(elapsed, 4000);
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(log.StateCount(psStop), 1);
    EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBefore; }, 1000));
}

struct TOpenFailure {
    const char* name;    // clip, or a file the test writes
    const char* suffix;  // what LastErrMsg says after the file name
};

class PlayerOpenFailures : public PlayerClips, public ::testing::WithParamInterface<TOpenFailure> {};

TEST_P(PlayerOpenFailures, GiveTheirTextWithoutEvents)
{
    std::string path = MediaPath(GetParam().name);
    if (std::string(GetParam().name) == "subtitles.srt") {
        path = MakeScratchFolder("player") + "/subtitles.srt";
        FILE* file = fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        fputs("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n2\n00:00:01,000 --> 00:00:02,000\nWorld\n\n", file);
        fclose(file);
    }
    int threadsBefore = ThreadCount();
    EXPECT_FALSE(player.Open(path, 0, false));
    EXPECT_EQ(player.LastErrMsg(), path + GetParam().suffix);
    PumpFor(200);
    EXPECT_TRUE(log.Entries.empty());
    EXPECT_FALSE(player.Playing());
    EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBefore; }, 1000));
}

INSTANTIATE_TEST_SUITE_P(Files, PlayerOpenFailures,
                         ::testing::Values(TOpenFailure{"garbage.avi", ": Unknown format"},
                                           TOpenFailure{"missing.mp4", ": no such file or directory"},
                                           TOpenFailure{"empty.mp4", ": Unknown format"},
                                           TOpenFailure{"subtitles.srt",
                                                        ": could not open codecs, no stream to play."}),
                         [](const ::testing::TestParamInfo<TOpenFailure>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
}  // namespace tessaro::test
