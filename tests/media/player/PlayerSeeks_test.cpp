// What a user does in quick succession: seeks one after another, a pause
// right after a seek, and a player that falls behind real time. Where the
// video must take its time, its decoder is slowed down through the bound
// function table (a busy machine in miniature).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "PlayerTestAccess.h"
#include "PlayerTestSupport.h"
#include "TestMedia.h"

namespace tessaro::test {
namespace {

using TEntry = TPlayerLog::TEntry;

// Every video packet costs the decoder Cost_ms more while this lives. Made
// before the player opens and ended after it stopped: the playback's
// threads read the function table.
class TSlowVideoDecoder {
public:
    explicit TSlowVideoDecoder(int cost_ms)
    {
        cost_ms_ = cost_ms;
        real_ = ff::avcodec_send_packet;
        ff::avcodec_send_packet = Send;
    }
    ~TSlowVideoDecoder() { ff::avcodec_send_packet = real_; }
    void SetCost(int cost_ms) { cost_ms_ = cost_ms; }

private:
    static int Send(AVCodecContext* decoder, const AVPacket* packet)
    {
        if (decoder->codec_type == AVMEDIA_TYPE_VIDEO && packet != nullptr && packet->size > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(cost_ms_));
        return real_(decoder, packet);
    }
    static inline decltype(ff::avcodec_send_packet) real_ = nullptr;
    static inline std::atomic<int> cost_ms_{0};
};

// From Arm on, holds the next seek of the file inside the library until
// Release: the demuxing thread is carrying that seek out meanwhile. Made
// before the player opens and ended after it stopped: the playback's threads
// read the function table.
class TSeekGate {
public:
    TSeekGate()
    {
        real_ = ff::av_seek_frame;
        ff::av_seek_frame = Seek;
    }
    ~TSeekGate()
    {
        Release();
        gate_ = nullptr;  // unless a seek took it
        // A seek that took the gate has counted itself inside it, and the
        // seek held here leaves before the gate goes.
        for (int n = entering_; n != 0; n = entering_)
            entering_.wait(n);
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return inside_ == 0; });
        }
        ff::av_seek_frame = real_;
    }
    void Arm() { gate_ = this; }
    bool WaitUntilHeld()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
    }
    void Release()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    static int Seek(AVFormatContext* context, int stream, int64_t time, int flags)
    {
        // Only the first seek after Arm touches the gate. Between taking it and
        // counting itself inside, the seek is entering: the gate waits for that.
        ++entering_;
        TSeekGate* gate = gate_.exchange(nullptr);
        if (gate == nullptr) {
            Entered();
            return real_(context, stream, time, flags);
        }
        {
            std::unique_lock lock(gate->mutex_);
            ++gate->inside_;
            Entered();
            gate->held_ = true;
            gate->changed_.notify_all();
            gate->changed_.wait(lock, [gate] { return gate->released_; });
            --gate->inside_;
            gate->changed_.notify_all();
        }
        return real_(context, stream, time, flags);
    }
    static void Entered()
    {
        --entering_;
        entering_.notify_all();
    }
    static inline std::atomic<TSeekGate*> gate_{nullptr};
    static inline std::atomic<int> entering_{0};  // seeks between taking the gate and counting themselves inside
    static inline decltype(ff::av_seek_frame) real_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false, released_ = false;
    int inside_ = 0;  // seeks held in the gate
};

// From Arm on, holds the reading thread at its 60th packet until the video
// decoder has been sent a packet (at most 5 s): whether the decoding went on
// while the reading did.
class TReadWhileDecoding {
public:
    TReadWhileDecoding()
    {
        self_ = this;
        realRead_ = ff::av_read_frame;
        realSend_ = ff::avcodec_send_packet;
        ff::av_read_frame = Read;
        ff::avcodec_send_packet = Send;
    }
    ~TReadWhileDecoding()
    {
        ff::av_read_frame = realRead_;
        ff::avcodec_send_packet = realSend_;
        self_ = nullptr;
    }
    void Arm() { armed_ = true; }
    // Held at the 60th packet, and the decoder was sent one meanwhile.
    bool DecodedWhileReading()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; }) && sentWhileHeld_;
    }

private:
    static int Read(AVFormatContext* context, AVPacket* packet)
    {
        TReadWhileDecoding& self = *self_;
        if (self.armed_ && ++self.reads_ == 60) {
            std::unique_lock lock(self.mutex_);
            self.sentWhileHeld_ =
                self.changed_.wait_for(lock, std::chrono::seconds(5), [&] { return self.sent_ > 0; });
            self.held_ = true;
            self.changed_.notify_all();
        }
        return realRead_(context, packet);
    }
    static int Send(AVCodecContext* decoder, const AVPacket* packet)
    {
        TReadWhileDecoding& self = *self_;
        if (self.armed_ && decoder->codec_type == AVMEDIA_TYPE_VIDEO && packet != nullptr && packet->size > 0) {
            {
                std::lock_guard lock(self.mutex_);
                ++self.sent_;
            }
            self.changed_.notify_all();
        }
        return realSend_(decoder, packet);
    }
    static inline TReadWhileDecoding* self_ = nullptr;
    static inline decltype(ff::av_read_frame) realRead_ = nullptr;
    static inline decltype(ff::avcodec_send_packet) realSend_ = nullptr;
    std::atomic<bool> armed_{false};
    std::atomic<int> reads_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    int sent_ = 0;
    bool held_ = false, sentWhileHeld_ = false;
};

// Holds the reading thread inside a seek's key-frame search: armed at the
// first library seek after Arm, it holds the Hold-th read from there until
// Release, or until the playback's stop interrupts the read (as a slow read
// is interrupted). Counts the reads from there and notes the count at every
// library seek.
class TSearchReads {
public:
    explicit TSearchReads(int hold) : hold_(hold)
    {
        self_ = this;
        realRead_ = ff::av_read_frame;
        realSeek_ = ff::av_seek_frame;
        ff::av_read_frame = Read;
        ff::av_seek_frame = Seek;
    }
    ~TSearchReads()
    {
        Release();
        ff::av_read_frame = realRead_;
        ff::av_seek_frame = realSeek_;
        self_ = nullptr;
    }
    void Arm() { armAtSeek_ = true; }
    bool WaitUntilHeld()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
    }
    void Release()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    int Reads() const { return reads_; }
    // The reads counted when the library was next asked to seek after
    // From reads; -1 when it was not.
    int ReadsAtTheSeekAfter(int from) const
    {
        std::lock_guard lock(mutex_);
        for (int reads : readsAtSeeks_)
            if (reads >= from)
                return reads;
        return -1;
    }

private:
    static int Read(AVFormatContext* context, AVPacket* packet)
    {
        TSearchReads& self = *self_;
        if (self.armed_ && ++self.reads_ == self.hold_) {
            const AVIOInterruptCB& interrupt = context->interrupt_callback;
            auto interrupted = [&] { return interrupt.callback != nullptr && interrupt.callback(interrupt.opaque); };
            std::unique_lock lock(self.mutex_);
            self.held_ = true;
            self.changed_.notify_all();
            // A read that waits for its data looks at the interrupt now and then.
            while (!self.released_ && !interrupted())
                self.changed_.wait_for(lock, std::chrono::milliseconds(1));
            if (!self.released_)
                return AVERROR_EXIT;
        }
        return realRead_(context, packet);
    }
    static int Seek(AVFormatContext* context, int stream, int64_t time, int flags)
    {
        TSearchReads& self = *self_;
        if (self.armAtSeek_)
            self.armed_ = true;
        if (self.armed_) {
            std::lock_guard lock(self.mutex_);
            self.readsAtSeeks_.push_back(self.reads_);
        }
        return realSeek_(context, stream, time, flags);
    }
    static inline TSearchReads* self_ = nullptr;
    static inline decltype(ff::av_read_frame) realRead_ = nullptr;
    static inline decltype(ff::av_seek_frame) realSeek_ = nullptr;
    const int hold_;
    std::atomic<bool> armAtSeek_{false}, armed_{false};
    std::atomic<int> reads_{0};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false, released_ = false;
    std::vector<int> readsAtSeeks_;  // guarded by mutex_
};

// The picture on screen at a target: the last one that starts at or before
// it, one picture at most below it (30 fps here), a millisecond of slack.
bool AtTarget(int64_t time, int64_t target) { return time <= target + 1000 && time > target - 33334 - 1000; }

class PlayerSeekSequences : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindPlayerLibraries();
        log.Attach(player);
    }
    int64_t FramePts()
    {
        int64_t pts = -2;
        player.GetCurrentFrame(pts);
        return pts;
    }
    bool OpenAndShowTheFirstPicture(const char* clip, bool paused)
    {
        return player.Open(MediaPath(clip), 0, paused) && PumpUntil([&] { return FramePts() >= 0; }, 5000);
    }

    // Before the player: they outlive the playback.
    std::optional<TSlowVideoDecoder> slow;
    std::optional<TSeekGate> seekGate;
    std::optional<TReadWhileDecoding> readWhileDecoding;
    std::optional<TSearchReads> searchReads;
    TFFPlayer player;
    TPlayerLog log;
};

// A slider dragged quickly: the second seek comes while the first is being
// carried out, and the latest wins.
TEST_F(PlayerSeekSequences, ASeekWhileAnotherIsCarriedOut_EndsOnTheLatestTarget)
{
    seekGate.emplace();
    ASSERT_TRUE(OpenAndShowTheFirstPicture("long_gop.mp4", true)) << player.LastErrMsg();
    seekGate->Arm();
    player.Seek(0, 2000000);
    ASSERT_TRUE(seekGate->WaitUntilHeld());
    player.Seek(0, 6000000);
    seekGate->Release();
    ASSERT_TRUE(PumpUntil([&] { return AtTarget(FramePts(), 6000000) && AtTarget(log.LastPosition(), 6000000); },
                          10000))
        << "picture at " << FramePts() << ", position " << log.LastPosition();
    EXPECT_TRUE(player.Paused());
}

// Two seeks asked for at once, the first still pending: the second's picture.
TEST_F(PlayerSeekSequences, TwoSeeksInARow_EndOnTheSecondTargetsPicture)
{
    ASSERT_TRUE(OpenAndShowTheFirstPicture("long_gop.mp4", true)) << player.LastErrMsg();
    for (const auto& [first, second] : {std::pair<int64_t, int64_t>{7000000, 3000000}, {1000000, 9000000}}) {
        player.Seek(0, first);
        player.Seek(0, second);
        ASSERT_TRUE(PumpUntil([&, second = second] { return AtTarget(FramePts(), second); }, 10000))
            << "seeks to " << first << " and " << second << ": picture at " << FramePts();
    }
}

// The pause comes while the video decodes from the key frame toward a far
// target: the target's picture still shows.
TEST_F(PlayerSeekSequences, PauseRightAfterAFarSeek_StillShowsTheTarget)
{
    slow.emplace(0);
    ASSERT_TRUE(OpenAndShowTheFirstPicture("long_gop.mp4", false)) << player.LastErrMsg();
    // 150 pictures from the key frame at 0 take over half a second.
    slow->SetCost(4);
    player.Seek(0, 5000000);
    player.Pause();
    ASSERT_TRUE(PumpUntil([&] { return AtTarget(FramePts(), 5000000); }, 10000)) << "picture at " << FramePts();
    EXPECT_TRUE(player.Paused());
    EXPECT_TRUE(PumpUntil([&] { return AtTarget(log.LastPosition(), 5000000); }, 5000));
}

// A far seek in a long group of pictures: the packets from the key frame on
// reach the decoder while the reading goes on toward the target.
TEST_F(PlayerSeekSequences, AFarSeek_DecodesWhileItReadsTowardTheTarget)
{
    readWhileDecoding.emplace();
    ASSERT_TRUE(OpenAndShowTheFirstPicture("long_gop.mp4", true)) << player.LastErrMsg();
    readWhileDecoding->Arm();
    player.Seek(0, 8000000);
    EXPECT_TRUE(readWhileDecoding->DecodedWhileReading());
    EXPECT_TRUE(PumpUntil([&] { return AtTarget(FramePts(), 8000000); }, 10000)) << "picture at " << FramePts();
}

// A newer seek while the key-frame search of one reads toward its target
// (8 s of packets from the key frame at 0): the search ends there and the
// newer seek is carried out at once.
TEST_F(PlayerSeekSequences, ANewerSeekDuringAKeyFrameSearch_EndsTheSearchAndWins)
{
    searchReads.emplace(10);
    ASSERT_TRUE(OpenAndShowTheFirstPicture("long_gop.mp4", true)) << player.LastErrMsg();
    searchReads->Arm();
    player.Seek(0, 8200000);
    ASSERT_TRUE(searchReads->WaitUntilHeld());
    player.Seek(0, 2000000);
    const int reads = searchReads->Reads();
    searchReads->Release();
    ASSERT_TRUE(PumpUntil([&] { return AtTarget(FramePts(), 2000000) && AtTarget(log.LastPosition(), 2000000); },
                          10000))
        << "picture at " << FramePts() << ", position " << log.LastPosition();
    const int next = searchReads->ReadsAtTheSeekAfter(reads);
    ASSERT_GE(next, 0);
    EXPECT_LE(next - reads, 2) << "the first search read on " << next - reads << " packets";
}

// The decoder takes half again a picture's time for each picture (also for
// those it leaves out): the player falls behind, further and further, and
// passes over pictures, yet shows one at least every 0.2 s besides the
// decoding cost. Judged by the time between the pictures it shows, as the
// main thread sees them, until the end (after pictures passed over, the next
// one waited as long as all of them would have shown).
TEST_F(PlayerSeekSequences, BehindRealTime_KeepsShowingPictures)
{
    using Clock = std::chrono::steady_clock;
    slow.emplace(60);
    ASSERT_TRUE(player.Open(MediaPath("h264_aac.mp4"), 0, false)) << player.LastErrMsg();
    int64_t last = -1;
    int pictures = 0;
    Clock::time_point lastAt{};
    Clock::duration longest{};
    ASSERT_TRUE(PumpUntil([&] {
        const int64_t time = TPlayerTestAccess::ShownPictureTime(player);
        if (time != last) {
            const Clock::time_point now = Clock::now();
            if (last >= 0)
                longest = std::max(longest, now - lastAt);
            last = time;
            lastAt = now;
            ++pictures;
        }
        return log.StateCount(psEnd) > 0;
    }, 20000)) << pictures << " pictures shown, the last at " << last;
    EXPECT_GE(pictures, 5);
    // 0.2 s, a picture's decoding (60 ms) and 90 ms for a busy machine.
    EXPECT_LT(longest, std::chrono::milliseconds(350))
        << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms without a new picture, "
        << pictures << " shown";
}

// A stop that comes while a seek looks for its key frame: the search ends
// at once, as the playback does, and no error is told. MPEG-PS seeks read
// the file (so they fail too once the stop is asked), MP4 ones use the index.
struct TStopDuringSearchCase {
    const char* Clip;
    int64_t Target;
};

class PlayerStopDuringSeek : public PlayerSeekSequences, public ::testing::WithParamInterface<TStopDuringSearchCase> {};

TEST_P(PlayerStopDuringSeek, EndsTheSearchAtOnceWithoutAnError)
{
    LogCapture errors(llError);
    searchReads.emplace(1);
    ASSERT_TRUE(OpenAndShowTheFirstPicture(GetParam().Clip, true)) << player.LastErrMsg();
    searchReads->Arm();
    player.Seek(0, GetParam().Target);
    ASSERT_TRUE(searchReads->WaitUntilHeld());
    const int reads = searchReads->Reads();
    const auto asked = std::chrono::steady_clock::now();
    player.Stop(true);
    const auto elapsed = std::chrono::steady_clock::now() - asked;
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(log.StateCount(psStop), 1);
    // A playback that does not end is closed by force after a second.
    EXPECT_LT(elapsed, std::chrono::milliseconds(900));
    EXPECT_EQ(searchReads->Reads(), reads) << "the search read on after the stop";
    EXPECT_EQ(searchReads->ReadsAtTheSeekAfter(reads), -1) << "the search sought again after the stop";
    for (const std::string& line : errors.Lines())
        ADD_FAILURE() << "told: " << line;
}

INSTANTIATE_TEST_SUITE_P(Clips, PlayerStopDuringSeek,
                         ::testing::Values(TStopDuringSearchCase{"long_6s.mpg", 5000000},
                                           TStopDuringSearchCase{"long_gop.mp4", 8200000}),
                         [](const auto& info) {
                             std::string name = info.param.Clip;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Backward seeks while playing files with sound: AAC in 3GP, WMA in ASF,
// MP3 in FLV (6 s each). Each seek goes 2 s back from where the playback
// plays, to targets between key frames.
class PlayerSoundSeeks : public PlayerSeekSequences, public ::testing::WithParamInterface<const char*> {
protected:
    // Waits until the seek asked for has been carried out and its sound plays.
    bool WaitForTheSoundOfTheSeek()
    {
        TPlaybackHost& host = TPlayerTestAccess::Host(player);
        return PumpUntil([&] { return host.SeekDone.IsSet(); }, 5000) &&
               PumpUntil([&] { return TPlayerTestAccess::SoundClockAfterSeek(player) >= 0; }, 5000);
    }
};

// It lands at the target: the positions of the new time line start there and
// run no faster than the wall clock since the seek was asked for, and the
// picture never runs ahead of the sound. (While the sound waited for the
// seek's picture, its clock still told the old time line: the pictures
// raced toward it, a second and more past the target.)
TEST_P(PlayerSoundSeeks, BackwardWhilePlaying_LandsOnTheTargetAndKeepsWithTheSound)
{
    using Clock = std::chrono::steady_clock;
    constexpr int64_t Tolerance_us = 100000;
    ASSERT_TRUE(OpenAndShowTheFirstPicture(GetParam(), false)) << player.LastErrMsg();
    for (int round = 0; round < 6; ++round) {
        const int64_t target = 3000000 + round * 90000;
        player.Seek(0, target + 2000000);
        ASSERT_TRUE(WaitForTheSoundOfTheSeek()) << "round " << round;

        const size_t from = log.Entries.size();
        const Clock::time_point asked = Clock::now();
        player.Seek(0, target);
        ASSERT_TRUE(WaitForTheSoundOfTheSeek()) << "round " << round;
        int64_t lead = INT64_MIN, sound = -1;
        ASSERT_TRUE(PumpUntil([&] {
            const int64_t picture = FramePts();
            sound = TPlayerTestAccess::SoundClockAfterSeek(player);
            lead = std::max(lead, picture - sound);
            return sound > target + 500000;
        }, 5000)) << "round " << round << ": the sound stopped at " << sound;
        EXPECT_LE(lead, Tolerance_us) << "round " << round << ", target " << target
                                      << ": the picture ran ahead of the sound";

        // The report furthest ahead of the wall clock, and the lowest.
        const TEntry* ahead = nullptr;
        int64_t aheadBy_us = INT64_MIN, lowest = INT64_MAX;
        for (size_t i = from; i < log.Entries.size(); ++i) {
            const TEntry& e = log.Entries[i];
            if (e.What != TEntry::Position || e.Value >= target + 1500000)
                continue;  // the time line before the seek
            const int64_t since_us = std::chrono::duration_cast<std::chrono::microseconds>(e.At - asked).count();
            if (e.Value - target - since_us > aheadBy_us) {
                aheadBy_us = e.Value - target - since_us;
                ahead = &e;
            }
            lowest = std::min(lowest, e.Value);
        }
        ASSERT_NE(ahead, nullptr) << "round " << round << ": no position on the new time line";
        EXPECT_GE(lowest, target - Tolerance_us) << "round " << round;
        EXPECT_LE(aheadBy_us, Tolerance_us) << "round " << round << ", target " << target << ": " << ahead->Value
                                            << " reported " << (ahead->Value - target - aheadBy_us) / 1000
                                            << " ms after the seek";
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, PlayerSoundSeeks, ::testing::Values("h263_aac.3gp", "wmv2_wma.wmv", "flv1_mp3.flv"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
}  // namespace tessaro::test
