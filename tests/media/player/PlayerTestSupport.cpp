/*
 * Reads facts about a clip straight from the file with FFmpeg's demuxer, and records what a player
 * reports. VideoPacketTimes scans every packet of the best video stream once and turns each time
 * into microseconds from the file's start. KeyFrameTimes and LastPictureTime filter and reduce
 * that list. Attach points the player's three handlers at the log, and the other methods search
 * the entries in arrival order.
 */
#include "PlayerTestSupport.h"

#include <stdlib.h>

#include <algorithm>


#include <gtest/gtest.h>

#include "TestMedia.h"
#include "engine/loader/FFmpegApi.h"
#include "engine/loader/FFmpegLoader.h"
#include "platform/core/MainThread.h"

namespace tessaro::test {
namespace {

// CTest passes one variable per test program; the rest are set here, never
// over a value the caller chose. No test needs a display or a sound card.
const bool kHeadless = [] {
    // The last argument 0 keeps any value already set, and the namespace-scope initializer runs
    // before any test starts SDL.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace

namespace {

// The times (microseconds from the start) of the video packets of the file,
// key frames only or all, in file order.
std::vector<int64_t> VideoPacketTimes(const std::string& path, bool keyFramesOnly)
{
    std::vector<int64_t> times;
    AVFormatContext* context = nullptr;
    if (ff::avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return times;
    ff::avformat_find_stream_info(context, nullptr);
    // Without a video stream this is negative, so the loop reads nothing and the result is empty.
    int video = ff::av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* packet = ff::av_packet_alloc();
    int64_t start = context->start_time == AV_NOPTS_VALUE ? 0 : context->start_time;
    while (video >= 0 && ff::av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == video && (!keyFramesOnly || (packet->flags & AV_PKT_FLAG_KEY))) {
            // A packet without pts falls back to its dts; one with neither is skipped.
            int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (ts != AV_NOPTS_VALUE)
                times.push_back(ff::av_rescale_q(ts, context->streams[video]->time_base, AVRational{1, 1000000}) -
                                start);
        }
        // Unreferencing each packet lets the one allocation be reused for every read.
        ff::av_packet_unref(packet);
    }
    ff::av_packet_free(&packet);
    ff::avformat_close_input(&context);
    return times;
}

}  // namespace

std::vector<int64_t> KeyFrameTimes(const std::string& path) { return VideoPacketTimes(path, true); }

int64_t LastPictureTime(const std::string& path)
{
    const std::vector<int64_t> times = VideoPacketTimes(path, false);
    // Packets come in decode order, so with B-frames the last packet need not be the last picture;
    // the maximum finds it.
    return times.empty() ? -1 : *std::max_element(times.begin(), times.end());
}

void TPlayerLog::Attach(TCustomPlayer& player)
{
    using Clock = std::chrono::steady_clock;
    // The handlers capture this, so the log must outlive the player's calls to them; the width and
    // height out-parameters are left unchanged.
    player.OnFileOpen = [this](TCustomPlayer*, int64_t duration, int width, int height, int&, int&) {
        Entries.push_back({TEntry::FileOpen, duration, width, height, Clock::now()});
    };
    player.OnPosition = [this](TCustomPlayer*, int64_t pts) {
        Entries.push_back({TEntry::Position, pts, 0, 0, Clock::now()});
    };
    player.OnState = [this](TCustomPlayer*, TPlayState state) {
        Entries.push_back({TEntry::State, state, 0, 0, Clock::now()});
    };
}

int TPlayerLog::Count(TEntry::Kind kind, int64_t value) const
{
    int n = 0;
    for (const TEntry& e : Entries)
        n += e.What == kind && e.Value == value;
    return n;
}

int TPlayerLog::CountKind(TEntry::Kind kind) const
{
    int n = 0;
    for (const TEntry& e : Entries)
        n += e.What == kind;
    return n;
}

int TPlayerLog::IndexOf(TEntry::Kind kind, int64_t value) const
{
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].What == kind && (value < 0 || Entries[i].Value == value))
            return static_cast<int>(i);
    return -1;
}

int64_t TPlayerLog::LastPosition() const
{
    for (auto it = Entries.rbegin(); it != Entries.rend(); ++it)
        if (it->What == TEntry::Position)
            return it->Value;
    return -1;
}

}  // namespace tessaro::test
