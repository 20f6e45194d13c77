// The player's parts that need no clip: packet queue, event ring, picture
// timing and dropping, position reports, subtitle colours and blending, and
// where a picture goes on the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayerTestAccess.h"
#include "PlayerTestSupport.h"
#include "media/player/AudioPath.h"
#include "media/player/FrameBitmap.h"
#include "media/player/PacketQueue.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlaybackSync.h"
#include "media/player/PlayerEvents.h"
#include "media/player/SubtitlePath.h"
#include "media/player/VideoPath.h"

namespace tessaro::test {
namespace {

class PacketQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindPlayerLibraries();
        InitFlushPacket(flush);
        packet.reset(ff::av_packet_alloc());
        payload.assign(1000, 7);
        packet->data = payload.data();  // not owned: the queue copies it
        packet->size = 1000;
        queue.Init();
    }
    AVPacket flush{};
    std::vector<uint8_t> payload;
    AVPacketPtr packet;
    TPacketQueue queue;
};

TEST_F(PacketQueueTest, SizeCountsPayloadPlusBookkeeping_FlushMarkerHasNoPayload)
{
    ASSERT_EQ(queue.Put(packet.get()), 0);
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.Size(), 1072);
    ASSERT_EQ(queue.Put(&flush), 0);
    EXPECT_EQ(queue.Size(), 1144);

    AVPacketPtr out(ff::av_packet_alloc());
    EXPECT_EQ(queue.Get(out.get(), false), 1);
    EXPECT_EQ(out->size, 1000);
    EXPECT_FALSE(IsFlushPacket(out.get()));
    EXPECT_EQ(queue.Get(out.get(), false), 1);
    EXPECT_TRUE(IsFlushPacket(out.get()));
    EXPECT_EQ(queue.Size(), 0);
    EXPECT_EQ(queue.Get(out.get(), false), 0);
}

// A seek empties the queue, an earlier seek's marker included: the marker
// that comes out tells which seek it starts.
TEST_F(PacketQueueTest, FlushMarkerKeepsItsSeekGeneration)
{
    AVPacket second{};
    InitFlushPacket(second, 2);
    ASSERT_EQ(queue.Put(&flush), 0);
    queue.Put(packet.get());
    queue.Flush();
    ASSERT_EQ(queue.Put(&second), 0);
    AVPacketPtr out(ff::av_packet_alloc());
    ASSERT_EQ(queue.Get(out.get(), false), 1);
    EXPECT_TRUE(IsFlushPacket(out.get()));
    EXPECT_EQ(FlushGeneration(out.get()), 2);
    EXPECT_EQ(FlushGeneration(&flush), 0);
    EXPECT_EQ(FlushGeneration(packet.get()), 0);  // not a marker
}

TEST_F(PacketQueueTest, AbortedQueueAnswersMinusOneWithPacketsLeft_FlushKeepsTheAbort)
{
    queue.Put(packet.get());
    queue.Abort();
    AVPacketPtr out(ff::av_packet_alloc());
    EXPECT_EQ(queue.Get(out.get(), true), -1);
    EXPECT_EQ(queue.Count(), 1);
    queue.Flush();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Get(out.get(), false), -1);
    queue.Init();
    EXPECT_EQ(queue.Get(out.get(), false), 0);
}

TEST_F(PacketQueueTest, AbortWakesABlockedGet)
{
    std::atomic<int> result{2};
    std::thread consumer([&] {
        AVPacketPtr out(ff::av_packet_alloc());
        result = queue.Get(out.get(), true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result, 2);
    queue.Abort();
    consumer.join();
    EXPECT_EQ(result, -1);
}

TPlayerEvent Position(int64_t pts) { return TPlayerEvent{pekPosition, psPlay, pts}; }
TPlayerEvent State(TPlayState state) { return TPlayerEvent{pekState, state, 0}; }

std::vector<TPlayerEvent> Drain(TPlayerEventRing& ring)
{
    std::vector<TPlayerEvent> events;
    for (TPlayerEvent e = ring.Pop(); e.Kind != pekNone; e = ring.Pop())
        events.push_back(e);
    return events;
}

TEST(PlayerEventRing, ConsecutiveEventsOfOneKindCollapseIntoTheLatest)
{
    TPlayerEventRing ring;
    for (int i = 0; i < 10; ++i)
        ring.Post(Position(i));
    std::vector<TPlayerEvent> events = Drain(ring);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].PTS, 9);
}

TEST(PlayerEventRing, AStateBetweenPositionsKeepsItsPlace)
{
    TPlayerEventRing ring;
    for (int i = 0; i < 5; ++i)
        ring.Post(Position(i));
    ring.Post(State(psPause));
    for (int i = 5; i < 10; ++i)
        ring.Post(Position(i));
    std::vector<TPlayerEvent> events = Drain(ring);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].PTS, 4);
    EXPECT_EQ(events[1].State, psPause);
    EXPECT_EQ(events[2].PTS, 9);
}

TEST(PlayerEventRing, TenAlternatingEventsLeaveTheNewestNine)
{
    TPlayerEventRing ring;
    for (int i = 0; i < 10; ++i)
        ring.Post(i % 2 ? State(psPlay) : Position(i));
    std::vector<TPlayerEvent> events = Drain(ring);
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[0].Kind, pekState);
    EXPECT_EQ(events[8].Kind, pekState);
    EXPECT_EQ(events[7].PTS, 8);
}

TEST(PlayerEventRing, StopAndQuitAreNeverReplacedOrDropped)
{
    TPlayerEventRing ring;
    ring.Post(State(psStop));
    ring.Post(State(psPlay));  // the next playback's first state
    ring.Post(TPlayerEvent{pekQuit, psPlay, 0});
    ring.Post(TPlayerEvent{pekQuit, psPlay, 0});
    for (int i = 0; i < 20; ++i)
        ring.Post(i % 2 ? State(psEnd) : Position(i));
    std::vector<TPlayerEvent> events = Drain(ring);
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[0].State, psStop);
    EXPECT_EQ(events[1].Kind, pekQuit);
    EXPECT_EQ(events[2].Kind, pekQuit);
}

TEST(PlayerEventRing, PopOfTheLastEventResetsTheSignal)
{
    TPlayerEventRing ring;
    ring.Post(Position(1));
    auto start = std::chrono::steady_clock::now();
    ring.WaitFor(1000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    ring.Pop();
    start = std::chrono::steady_clock::now();
    ring.WaitFor(50);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

class PlaybackTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindPlayerLibraries();
        playback.Owner = &TPlayerTestAccess::Host(player);
        for (TPictureSlot& slot : playback.Pictures)
            slot.Frame.reset(ff::av_frame_alloc());
    }
    TFFPlayer player;
    TPlaybackState playback;
};

TEST_F(PlaybackTiming, WithoutAudio_AnInvalidDelayFallsBackToThePreviousOne)
{
    playback.FrameLastPts = static_cast<double>(AV_NOPTS_VALUE);
    double first = ComputeTargetTime(playback, 1.00);
    double second = ComputeTargetTime(playback, 1.04);
    double third = ComputeTargetTime(playback, 1.04);
    EXPECT_NEAR(first, NowSeconds(), 0.05);  // the first picture is due at once
    // The wall clock in seconds leaves about a microsecond of precision.
    EXPECT_NEAR(second - first, 0.04, 1e-6);
    EXPECT_NEAR(third - second, 0.04, 1e-6);
}

// The time each decoded picture is given: its own presentation time while
// those behave, the packets' decode times once the presentation times went
// wrong more often (a file whose pts repeat), whatever is known otherwise.
TEST_F(PlaybackTiming, PictureTimeIsThePresentationTimeUnlessItProvedLessReliable)
{
    struct Picture {
        int64_t pts, dts, chosen;
    };
    // In the order the decoder hands them out; with B-frames the decode
    // times lag behind.
    const Picture healthy[] = {{0, -2, 0}, {1, -1, 1}, {2, 0, 2}, {3, 1, 3}};
    const Picture repeating[] = {{10, 0, 10}, {10, 1, 1}, {10, 2, 2}, {10, 3, 3}};
    const Picture unknown[] = {{AV_NOPTS_VALUE, 5, 5}, {AV_NOPTS_VALUE, AV_NOPTS_VALUE, AV_NOPTS_VALUE}};
    AVFramePtr frame(ff::av_frame_alloc());
    for (const auto* table : {&healthy[0], &repeating[0], &unknown[0]}) {
        const size_t n = table == unknown ? std::size(unknown) : 4;
        playback.FaultyPts = playback.FaultyDts = 0;
        playback.LastPtsForFault = playback.LastDtsForFault = AV_NOPTS_VALUE;
        for (size_t i = 0; i < n; ++i) {
            frame->pts = table[i].pts;
            frame->pkt_dts = table[i].dts;
            int64_t pts = -12345;
            ASSERT_EQ(KeepDecodedPicture(playback, frame.get(), pts), 1);
            EXPECT_EQ(pts, table[i].chosen) << "picture " << i << " of table " << (table == healthy ? "healthy"
                                                                                    : table == repeating ? "repeating"
                                                                                                         : "unknown");
        }
    }
}

// A late picture shows however late it is, unless the next one is due as
// well: a video that cannot keep up still shows what it decodes.
struct TRefreshCase {
    const char* name;
    bool secondQueued;
    double late;  // seconds past the first picture's next target time
    bool capture;
    bool stale;
    int shownIndex;  // -1: nothing shown
};

class RefreshDropping : public PlaybackTiming, public ::testing::WithParamInterface<TRefreshCase> {};

TEST_P(RefreshDropping, ShowsOrDropsLatePictures)
{
    const TRefreshCase& c = GetParam();
    const double now = NowSeconds();
    playback.VideoIndex = 0;
    playback.IsCapture = c.capture;
    playback.DropStale = c.stale;
    playback.Pictures[0].Pts = 1.00;
    playback.Pictures[1].Pts = 1.04;
    if (c.secondQueued) {
        playback.Pictures[0].TargetClock = now - c.late - 0.04;
        playback.Pictures[1].TargetClock = now - c.late;
        playback.VideoClock = 1.08;
        playback.PictureCount = 2;
    } else {
        playback.Pictures[0].TargetClock = now - c.late - 0.04;
        playback.VideoClock = 1.04;
        playback.PictureCount = 1;
    }
    RefreshVideo(playback, true);
    EXPECT_EQ(playback.PictureCount, 0);
    if (c.shownIndex >= 0) {
        EXPECT_DOUBLE_EQ(playback.VideoCurrentPts, playback.Pictures[c.shownIndex].Pts);
    }
    // A refresh that dropped a picture reports no position.
    bool dropped = c.shownIndex < 0 || c.secondQueued;
    EXPECT_EQ(player.CurrentPosition == -1, dropped);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefreshDropping,
                         ::testing::Values(TRefreshCase{"AloneLate300ms_Shown", false, 0.3, false, false, 0},
                                           TRefreshCase{"SecondQueuedLate300ms_FirstDropped", true, 0.3, false, false, 1},
                                           TRefreshCase{"AloneLate2s_StillShown", false, 2.0, false, false, 0},
                                           TRefreshCase{"CaptureLate600ms_Shown", false, 0.6, true, false, 0},
                                           TRefreshCase{"StaleAfterSeek_BothDropped", true, 0.0, false, true, -1}),
                         [](const ::testing::TestParamInfo<TRefreshCase>& info) { return info.param.name; });

// After a seek the sound keeps silent until the picture at the target shows,
// for as long as the video is on its way there (a far seek on a busy machine
// may take seconds), and no longer once no picture is coming.
TEST_F(PlaybackTiming, SoundWaitsForTheSeeksPictureWhileTheVideoIsOnItsWay)
{
    playback.VideoIndex = 0;
    playback.AudioIndex = 1;
    playback.SeekCount = 3;
    playback.ShownSeekGeneration = 2;
    EXPECT_TRUE(SoundWaitsForSeekPicture(playback)) << "on its way, however long since the seek";
    playback.ShownSeekGeneration = 3;
    EXPECT_FALSE(SoundWaitsForSeekPicture(playback)) << "shown";
    playback.ShownSeekGeneration = 2;
    playback.PicturesEnded = true;
    EXPECT_FALSE(SoundWaitsForSeekPicture(playback)) << "the video ended";
    playback.PicturesEnded = false;
    playback.EndOfFile = 1;
    EXPECT_FALSE(SoundWaitsForSeekPicture(playback)) << "the file ended";
}

class PositionReports : public PlaybackTiming {
protected:
    void SetUp() override
    {
        PlaybackTiming::SetUp();
        player.OnPosition = [](TCustomPlayer*, int64_t) {};
        playback.AudioIndex = 0;
        playback.Duration = 5000000;
    }
    // The position reported by the update at that audio clock, or -1.
    int64_t ReportAt(double clock)
    {
        playback.AudioClock = clock;
        TPlayerTestAccess::Host(player).UpdatePosition(playback);
        TPlayerEvent event = TPlayerTestAccess::Ring(player).Pop();
        return event.Kind == pekPosition ? event.PTS : -1;
    }
};

TEST_F(PositionReports, OnlyChangesAboveTenMillisecondsAreReported)
{
    EXPECT_EQ(ReportAt(1.0), 1000000);
    EXPECT_EQ(ReportAt(1.009999), -1);
    EXPECT_EQ(player.CurrentPosition, 1009999);
    EXPECT_EQ(ReportAt(1.010001), 1010001);
    EXPECT_EQ(ReportAt(1.005), -1);
    EXPECT_EQ(ReportAt(0.99), 990000);  // backwards too
}

TEST_F(PositionReports, AtOrBeyondTheDurationTheDurationIsReportedOnce)
{
    EXPECT_EQ(ReportAt(4.995), 4995000);
    EXPECT_EQ(ReportAt(5.001), 5000000);
    EXPECT_EQ(ReportAt(5.3), -1);
    EXPECT_EQ(player.CurrentPosition, 5300000);
}

TEST_F(PositionReports, UnknownDuration_PositionsAreNotClamped)
{
    playback.Duration = -1;
    EXPECT_EQ(ReportAt(7.5), 7500000);
}

// After a seek the video clock runs on the old time line until the seek's
// first picture is shown: the sound's clock is reported meanwhile, once it
// comes from a packet read after the seek, and nothing before that.
TEST_F(PositionReports, AfterASeek_TheSoundsClockIsReportedUntilItsPictureIsShown)
{
    playback.VideoIndex = 1;
    playback.Paused = 1;  // the video clock is the picture on screen
    playback.VideoCurrentPts = 0.5;
    EXPECT_EQ(ReportAt(0.52), 500000);

    playback.SeekCount = 1;
    EXPECT_EQ(ReportAt(0.54), -1);  // the sound has not reached the new position
    EXPECT_EQ(player.CurrentPosition, 500000);
    playback.AudioClockSeekGeneration = 1;
    EXPECT_EQ(ReportAt(3.0), 3000000);

    playback.VideoCurrentPts = 3.04;
    playback.ShownSeekGeneration = 1;
    EXPECT_EQ(ReportAt(3.1), 3040000);
}

TEST_F(PositionReports, EndOfFileWithoutVideo_RaisesEndOnEveryUpdate)
{
    player.OnState = [](TCustomPlayer*, TPlayState) {};
    playback.EndOfFile = 1;
    int ends = 0;
    for (int i = 0; i < 3; ++i) {
        playback.AudioClock = 2.0 + i;
        TPlayerTestAccess::Host(player).UpdatePosition(playback);
        for (TPlayerEvent e = TPlayerTestAccess::Ring(player).Pop(); e.Kind != pekNone; e = TPlayerTestAccess::Ring(player).Pop())
            ends += e.Kind == pekState && e.State == psEnd;
    }
    EXPECT_EQ(ends, 3);
}

// With pictures the end waits for the last of them: the decoder has given
// it (the stream drained) and the queue holds none. Then it is told once,
// however often the position is updated, until a seek starts a new time line.
TEST_F(PositionReports, EndOfFileWithVideo_RaisesEndOnceItsLastPictureIsShown)
{
    player.OnState = [](TCustomPlayer*, TPlayState) {};
    playback.VideoIndex = 1;
    playback.EndOfFile = 1;
    auto endsOfUpdates = [&](int updates) {
        int ends = 0;
        for (int i = 0; i < updates; ++i) {
            TPlayerTestAccess::Host(player).UpdatePosition(playback);
            for (TPlayerEvent e = TPlayerTestAccess::Ring(player).Pop(); e.Kind != pekNone;
                 e = TPlayerTestAccess::Ring(player).Pop())
                ends += e.Kind == pekState && e.State == psEnd;
        }
        return ends;
    };
    EXPECT_EQ(endsOfUpdates(3), 0) << "the decoder still holds pictures";
    playback.DrainedGeneration = 0;
    playback.PictureCount = 1;
    EXPECT_EQ(endsOfUpdates(3), 0) << "a picture is still queued";
    playback.PictureCount = 0;
    EXPECT_EQ(endsOfUpdates(3), 1);
    // A seek to near the end: its own end, once.
    playback.SeekCount = 1;
    playback.ShownSeekGeneration = 1;
    EXPECT_EQ(endsOfUpdates(3), 0) << "the seek's pictures are still to come";
    playback.DrainedGeneration = 1;
    EXPECT_EQ(endsOfUpdates(3), 1);
}

TEST(SubtitleColours, PaletteEntriesBecomeLimitedRangeYuva)
{
    EXPECT_EQ(PaletteEntryToYuva(0xFFFFFFFFu), 0xFFEB8080u);
    EXPECT_EQ(PaletteEntryToYuva(0x80000000u), 0x80108080u);
    EXPECT_EQ(PaletteEntryToYuva(0xFFFF0000u), 0xFF515AF0u);
}

class SubtitleBlending : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindPlayerLibraries();
        picture.reset(ff::av_frame_alloc());
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = 4;
        picture->height = 4;
        ASSERT_EQ(ff::av_frame_get_buffer(picture.get(), 0), 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                picture->data[0][y * picture->linesize[0] + x] = 0;
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    picture->data[plane][y * picture->linesize[plane] + x] = 128;
        indexes.assign(16, 0);
        palette[0] = 0xFFC86432u;  // A 255, Y 200, U 100, V 50
        rect.data[0] = indexes.data();
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        rect.linesize[0] = 4;
        rect.nb_colors = 1;
    }
    uint8_t Luma(int x, int y) const { return picture->data[0][y * picture->linesize[0] + x]; }
    uint8_t U(int x, int y) const { return picture->data[1][y * picture->linesize[1] + x]; }

    AVFramePtr picture;
    std::vector<uint8_t> indexes;
    uint32_t palette[1];
    AVSubtitleRect rect{};
};

TEST_F(SubtitleBlending, AlignedOpaqueBlockReplacesLumaAndChroma)
{
    rect.x = 0;
    rect.y = 0;
    rect.w = 2;
    rect.h = 2;
    BlendSubtitleRect(picture.get(), rect, 4, 4);
    EXPECT_EQ(Luma(0, 0), 200);
    EXPECT_EQ(Luma(1, 1), 200);
    EXPECT_EQ(Luma(2, 2), 0);
    EXPECT_EQ(U(0, 0), 100);
    EXPECT_EQ(U(1, 1), 128);
}

TEST_F(SubtitleBlending, OddEdgesBlendChromaWithAQuarterOfTheAlpha)
{
    rect.x = 1;
    rect.y = 1;
    rect.w = 2;
    rect.h = 2;
    BlendSubtitleRect(picture.get(), rect, 4, 4);
    EXPECT_EQ(Luma(1, 1), 200);
    EXPECT_EQ(Luma(0, 0), 0);
    // One covered pixel per chroma block: alpha 255 / 4 = 63.
    const int expected = (128 * (255 - 63) + 100 * 63) / 255;
    EXPECT_EQ(U(0, 0), expected);
    EXPECT_EQ(U(1, 1), expected);
}

TEST_F(SubtitleBlending, RectangleOutsideThePictureIsClampedIntoIt)
{
    rect.x = 10;
    rect.y = -3;
    rect.w = 2;
    rect.h = 2;
    BlendSubtitleRect(picture.get(), rect, 4, 4);
    EXPECT_EQ(Luma(2, 0), 200);
    EXPECT_EQ(Luma(3, 1), 200);
    EXPECT_EQ(Luma(1, 0), 0);
}

struct TGeometryCase {
    const char* name;
    int areaWidth, areaHeight, pictureWidth, pictureHeight;
    float aspect;
    AVRational sar;
    SDL_Rect expected;
};

class PictureGeometry : public ::testing::TestWithParam<TGeometryCase> {};

TEST_P(PictureGeometry, FitsThePictureIntoTheArea)
{
    const TGeometryCase& c = GetParam();
    SDL_Rect r = PictureRect(c.areaWidth, c.areaHeight, c.pictureWidth, c.pictureHeight, c.aspect, c.sar);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_EQ(r.h, c.expected.h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureGeometry,
    ::testing::Values(TGeometryCase{"Fill", 400, 300, 1280, 720, -1, {1, 1}, {0, 0, 400, 300}},
                      TGeometryCase{"OwnAspect16by9", 400, 300, 1280, 720, 0, {1, 1}, {0, 38, 400, 224}},
                      TGeometryCase{"UnknownSarIsSquare", 400, 300, 1280, 720, 0, {0, 1}, {0, 38, 400, 224}},
                      TGeometryCase{"Forced1to1", 400, 300, 1280, 720, 1.0f, {1, 1}, {50, 0, 300, 300}},
                      TGeometryCase{"Sar12by11", 280, 209, 352, 288, 0, {12, 11}, {1, 0, 278, 209}}),
    [](const ::testing::TestParamInfo<TGeometryCase>& info) { return info.param.name; });

// The current frame is turned upright as the picture shows: a 3 x 2 bitmap
// whose pixels are numbered row by row from the top left.
TEST(TurnedClockwise, MovesEachPixelWhereTheTurnTakesIt)
{
    TBitmap stored(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            stored.SetPixel(x, y, static_cast<TColor>(1 + y * 3 + x));
    struct TTurn {
        int degrees, width, height;
        std::vector<TColor> rows;  // top to bottom, left to right
    };
    for (const TTurn& turn : {TTurn{90, 2, 3, {4, 1, 5, 2, 6, 3}}, TTurn{180, 3, 2, {6, 5, 4, 3, 2, 1}},
                              TTurn{270, 2, 3, {3, 6, 2, 5, 1, 4}}, TTurn{0, 3, 2, {1, 2, 3, 4, 5, 6}}}) {
        const TBitmap turned = TurnedClockwise(stored, turn.degrees);
        ASSERT_EQ(turned.Width(), turn.width) << turn.degrees;
        ASSERT_EQ(turned.Height(), turn.height) << turn.degrees;
        std::vector<TColor> rows;
        for (int y = 0; y < turned.Height(); ++y)
            for (int x = 0; x < turned.Width(); ++x)
                rows.push_back(turned.Pixel(x, y));
        EXPECT_EQ(rows, turn.rows) << turn.degrees;
    }
}

}  // namespace
}  // namespace tessaro::test
