#include "media/player/VideoPath.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/codec/TimeStamps.h"
#include "media/player/AudioPath.h"
#include "media/player/PlaybackHost.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlaybackSync.h"
#include "media/player/PlayerEventLoop.h"
#include "media/player/SubtitlePath.h"
#include "media/player/VideoDisplay.h"
#include "platform/core/Format.h"

namespace tessaro {
namespace {

// The graph between the decoder and the picture queue, made for one decoded
// size and format and re-made when they change.
struct TVideoFilterGraph {
    AVFilterGraphPtr Graph;
    AVFilterContext* Source = nullptr;
    AVFilterContext* Sink = nullptr;
    int Width = 0, Height = 0, Format = AV_PIX_FMT_NONE;

    bool Matches(const AVFrame* frame) const
    {
        return Graph && frame->width == Width && frame->height == Height && frame->format == Format;
    }
};

bool BuildVideoGraph(TPlaybackState& playback, TVideoFilterGraph& graph, const AVFrame* frame,
                     const std::string& filters)
{
    graph = TVideoFilterGraph{};
    playback.OutputWidth = 0;
    playback.OutputHeight = 0;
    graph.Graph.reset(ff::avfilter_graph_alloc());
    if (!graph.Graph)
        return false;
    graph.Graph->scale_sws_opts = ff::av_strdup("flags=bilinear");

    AVRational timeBase = playback.VideoStream->time_base;
    AVRational sar = frame->sample_aspect_ratio;
    if (sar.den == 0)
        sar = AVRational{0, 1};
    std::string args = Format("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", frame->width,
                              frame->height, frame->format, timeBase.num, timeBase.den, sar.num, sar.den);
    if (ff::avfilter_graph_create_filter(&graph.Source, ff::avfilter_get_by_name("buffer"), "src", args.c_str(),
                                         nullptr, graph.Graph.get()) < 0)
        return false;
    if (ff::avfilter_graph_create_filter(&graph.Sink, ff::avfilter_get_by_name("buffersink"), "out", nullptr,
                                         nullptr, graph.Graph.get()) < 0)
        return false;
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P};
    if (ff::av_opt_set_bin(graph.Sink, "pix_fmts", reinterpret_cast<const uint8_t*>(formats), sizeof formats,
                           AV_OPT_SEARCH_CHILDREN) < 0)
        return false;

    if (!filters.empty()) {
        AVFilterInOutPtr outputs(ff::avfilter_inout_alloc());
        AVFilterInOutPtr inputs(ff::avfilter_inout_alloc());
        if (!outputs || !inputs)
            return false;
        outputs->name = ff::av_strdup("in");
        outputs->filter_ctx = graph.Source;
        outputs->pad_idx = 0;
        inputs->name = ff::av_strdup("out");
        inputs->filter_ctx = graph.Sink;
        inputs->pad_idx = 0;
        AVFilterInOut* in = inputs.release();
        AVFilterInOut* out = outputs.release();
        int result = ff::avfilter_graph_parse_ptr(graph.Graph.get(), filters.c_str(), &in, &out, nullptr);
        ff::avfilter_inout_free(&in);
        ff::avfilter_inout_free(&out);
        if (result < 0)
            return false;
    } else if (ff::avfilter_link(graph.Source, 0, graph.Sink, 0) < 0) {
        return false;
    }
    if (ff::avfilter_graph_config(graph.Graph.get(), nullptr) < 0)
        return false;
    graph.Width = frame->width;
    graph.Height = frame->height;
    graph.Format = frame->format;
    playback.OutputFormat = ff::av_buffersink_get_format(graph.Sink);
    playback.OutputWidth = ff::av_buffersink_get_w(graph.Sink);
    playback.OutputHeight = ff::av_buffersink_get_h(graph.Sink);
    return true;
}

bool VideoAborted(const TPlaybackState& playback) { return playback.AbortRequest || playback.VideoQueue.Aborted(); }

// While paused the video decodes on only toward the picture of the latest
// seek (or the file's first): until one of its pictures is queued, or none
// is coming.
void WaitWhilePaused(TPlaybackState& playback)
{
    playback.PauseWake.Wait([&] {
        const int seeks = playback.SeekCount;
        return !playback.Paused || VideoAborted(playback) ||
               (playback.QueuedSeekGeneration < seeks && playback.NoPictureGeneration < seeks);
    });
}

// Before a picture of Generation is queued: while paused, one of its
// generation already queued holds it back. False when the picture is not to
// be shown at all (a later seek was carried out, or the playback ends).
bool WaitToQueue(TPlaybackState& playback, int generation)
{
    playback.PauseWake.Wait([&] {
        return !playback.Paused || VideoAborted(playback) || playback.SeekCount != generation ||
               playback.QueuedSeekGeneration < generation;
    });
    return !VideoAborted(playback) && playback.SeekCount == generation;
}

// No picture of the generation is coming: the sound does not wait for one,
// nor does a seek asked for meanwhile.
void NoPictureComing(TPlaybackState& playback)
{
    playback.NoPictureGeneration = playback.VideoFlushGeneration.load();
    StartAudio(playback);
    playback.DemuxWake.Notify();
    playback.RefreshWake.Notify();
}

// Behind the sound by more than CatchUpFrom_s the decoder leaves out the
// pictures nothing refers to, until it is within CatchUpUntil_s again. A
// decoded picture more than LateDrop_s behind is passed over, unless none
// was queued for ShowAtLeastEvery_s: a video that cannot keep up still shows
// pictures.
constexpr double CatchUpFrom_s = 0.1;
constexpr double CatchUpUntil_s = 0.03;
constexpr double LateDrop_s = 0.15;
constexpr double ShowAtLeastEvery_s = 0.2;

bool PassOverLatePicture(TPlaybackState& playback, int64_t pts, AVRational timeBase)
{
    const int generation = playback.VideoFlushGeneration;
    if (pts == AV_NOPTS_VALUE || !playback.HasAudio() || !playback.AudioStarted || playback.Paused ||
        playback.IsCapture || !playback.Owner->Settings().FrameDrop ||
        playback.AudioClockSeekGeneration != generation) {
        playback.CatchingUp = false;
        return false;
    }
    // The first picture of a seek always shows.
    if (playback.QueuedSeekGeneration < generation)
        return false;
    const double late = GetMasterClock(playback) - ToSeconds(pts, timeBase);
    if (late > CatchUpFrom_s)
        playback.CatchingUp = true;
    else if (late < CatchUpUntil_s)
        playback.CatchingUp = false;
    return late > LateDrop_s && NowSeconds() - playback.LastQueuedAt < ShowAtLeastEvery_s;
}

// On the way to a seek's target the pictures nothing refers to are left out
// up to half a second before it (the picture on screen at the target is
// never one of those).
constexpr double SkipBeforeTarget_s = 0.5;

void ChooseSkipping(TPlaybackState& playback, const AVPacket* packet)
{
    bool skip = playback.CatchingUp;
    if (!skip && playback.ShowFrom_s >= 0 && packet->pts != AV_NOPTS_VALUE)
        skip = ToSeconds(packet->pts, playback.VideoStream->time_base) < playback.ShowFrom_s - SkipBeforeTarget_s;
    if (skip == playback.SkipNonReference)
        return;
    playback.SkipNonReference = skip;
    const AVDiscard chosen = playback.Owner->Settings().SkipFrame;
    playback.VideoDecoder->skip_frame = skip ? std::max(chosen, AVDISCARD_NONREF) : chosen;
}

// Packets the decoder may take without giving any picture before the video
// counts as showing nothing (no decodable picture in the stream).
constexpr int MaxPacketsWithoutPicture = 150;

// Takes the next picture out of the graph's output with its time in seconds
// (HasPts false when it has none) and its file position. -1 when the output
// holds no picture now.
int GetFilteredPicture(const TVideoFilterGraph& graph, AVFrame* frame, AVRational streamTimeBase, bool& hasPts,
                       double& pts, int64_t& pos)
{
    if (ff::av_buffersink_get_frame(graph.Sink, frame) < 0)
        return -1;
    AVRational timeBase = ff::av_buffersink_get_time_base(graph.Sink);
    if (!HasTimeBase(timeBase))
        timeBase = streamTimeBase;
    hasPts = frame->pts != AV_NOPTS_VALUE;
    pts = hasPts ? ToSeconds(frame->pts, timeBase) : 0;
    pos = frame->pkt_pos;
    return 1;
}

void FlushVideoDecoder(TPlaybackState& playback, int generation, int64_t target_us)
{
    ff::avcodec_flush_buffers(playback.VideoDecoder.get());
    playback.VideoDecoderDraining = false;
    playback.VideoDrained = false;
    {
        std::unique_lock lock(playback.PictureMutex);
        for (TPictureSlot& slot : playback.Pictures)
            slot.TargetClock = 0;
        // The refresh drops them at once.
        playback.RefreshWake.Notify();
        playback.PictureCond.wait(lock, [&] { return playback.PictureCount == 0 || VideoAborted(playback); });
        playback.FrameTimer = NowSeconds();
    }
    playback.VideoCurrentPos = -1;
    playback.LastDtsForFault = AV_NOPTS_VALUE;
    playback.LastPtsForFault = AV_NOPTS_VALUE;
    playback.FrameLastPts = static_cast<double>(AV_NOPTS_VALUE);
    playback.FrameLastDelay = 0;
    // A picture without a time after the seek must not take the old clock.
    playback.VideoClock = 0;
    playback.SkipFrames = 1;
    playback.SkipFramesIndex = 0;
    playback.CatchingUp = false;
    playback.PacketsWithoutPicture = 0;
    playback.VideoFlushGeneration = generation;
    playback.ShowFrom_s = target_us != AV_NOPTS_VALUE ? static_cast<double>(target_us) / AV_TIME_BASE : -1;
    playback.FlushSeen = 1;
}

// A picture decoded on the way from a seek's key frame to its target. The
// last of them is kept: it is the one to show when the stream ends before
// the target, or when the next picture comes after it (a gap in the times).
struct THeldPicture {
    AVFramePtr Frame;
    int64_t Pts = AV_NOPTS_VALUE;
    bool Held = false;
    int Generation = 0;
};

// Half a millisecond: times are rounded on their way between time bases.
constexpr double ShowFromSlack_s = 0.0005;

}  // namespace

int KeepDecodedPicture(TPlaybackState& playback, AVFrame* frame, int64_t& pts)
{
    // The container's pixel aspect, where it gives one, is how the file is
    // meant to be shown (Matroska's display size, MP4's pasp).
    if (playback.VideoStream != nullptr) {
        const AVRational containerAspect = playback.VideoStream->sample_aspect_ratio;
        if (containerAspect.num > 0 && containerAspect.den > 0)
            frame->sample_aspect_ratio = containerAspect;
    }
    if (frame->pkt_dts != AV_NOPTS_VALUE) {
        if (playback.LastDtsForFault != AV_NOPTS_VALUE && frame->pkt_dts <= playback.LastDtsForFault)
            ++playback.FaultyDts;
        playback.LastDtsForFault = frame->pkt_dts;
    }
    if (frame->pts != AV_NOPTS_VALUE) {
        if (playback.LastPtsForFault != AV_NOPTS_VALUE && frame->pts <= playback.LastPtsForFault)
            ++playback.FaultyPts;
        playback.LastPtsForFault = frame->pts;
    }
    // The picture's own time unless it proved less reliable than the packets'.
    int reorder = playback.Owner->Settings().DecoderReorderPts;
    if (frame->pts != AV_NOPTS_VALUE &&
        (reorder == 1 || (reorder != 0 && playback.FaultyPts <= playback.FaultyDts) ||
         frame->pkt_dts == AV_NOPTS_VALUE))
        pts = frame->pts;
    else if (frame->pkt_dts != AV_NOPTS_VALUE)
        pts = frame->pkt_dts;
    else
        pts = AV_NOPTS_VALUE;

    playback.SkipFramesIndex += 1;
    float skip = playback.SkipFrames;
    if (playback.SkipFramesIndex >= skip) {
        playback.SkipFramesIndex -= std::max(1.0f, skip);
        return 1;
    }
    ff::av_frame_unref(frame);
    return 0;
}

int DecodeVideoFrame(TPlaybackState& playback, AVFrame* frame, int64_t& pts)
{
    AVCodecContext* decoder = playback.VideoDecoder.get();
    // Pictures still inside the decoder come first.
    const int received = ff::avcodec_receive_frame(decoder, frame);
    if (received == 0) {
        playback.PacketsWithoutPicture = 0;
        return KeepDecodedPicture(playback, frame, pts);
    }
    if (received == AVERROR_EOF && playback.VideoDecoderDraining && !playback.VideoDrained) {
        playback.VideoDrained = true;
        return 2;
    }

    AVPacket* packet = playback.VideoPacket.get();
    if (playback.VideoQueue.Get(packet, true) < 0)
        return -1;
    if (IsFlushPacket(packet)) {
        const int generation = FlushGeneration(packet);
        const int64_t target = FlushTarget_us(packet);
        ff::av_packet_unref(packet);
        FlushVideoDecoder(playback, generation, target);
        return 0;
    }
    if (packet->size == 0) {
        // The empty end packet: the decoder gives what it holds, then ends.
        ff::av_packet_unref(packet);
        if (!playback.VideoDecoderDraining) {
            ff::avcodec_send_packet(decoder, nullptr);
            playback.VideoDecoderDraining = true;
        }
        return 0;
    }
    if (playback.VideoDecoderDraining) {
        ff::av_packet_unref(packet);
        return 0;
    }
    ChooseSkipping(playback, packet);
    ff::avcodec_send_packet(decoder, packet);
    ff::av_packet_unref(packet);
    if (ff::avcodec_receive_frame(decoder, frame) == 0) {
        playback.PacketsWithoutPicture = 0;
        return KeepDecodedPicture(playback, frame, pts);
    }
    ++playback.PacketsWithoutPicture;
    return 0;
}

int OutputPicture(TPlaybackState& playback, AVFrame* frame, bool hasPts, double pts, int64_t pos)
{
    if (hasPts)
        playback.VideoClock = pts;
    else
        pts = playback.VideoClock;
    double frameDelay = playback.VideoFrameDuration + frame->repeat_pict * playback.VideoFrameDuration * 0.5;
    playback.VideoClock = playback.VideoClock + frameDelay;
    return QueuePicture(playback, frame, pts, pos);
}

int QueuePicture(TPlaybackState& playback, AVFrame* frame, double pts, int64_t pos)
{
    TPlaybackHost& player = *playback.Owner;
    {
        std::unique_lock lock(playback.PictureMutex);
        if (playback.PictureCount >= PictureSlotCount && playback.RefreshPending != 1)
            ScaleSkipFrames(playback.SkipFrames, 0.95f, 0.95f);
        playback.PictureCond.wait(lock, [&] {
            return playback.PictureCount < PictureSlotCount || playback.VideoQueue.Aborted();
        });
        if (playback.VideoQueue.Aborted())
            return -1;
    }

    TPictureSlot& slot = playback.Pictures[playback.PictureWrite];
    int width = playback.OutputWidth & ~1;
    int height = playback.OutputHeight & ~1;
    if (!slot.HasOverlay || slot.Width != width || slot.Height != height) {
        {
            std::lock_guard lock(playback.PictureMutex);
            slot.Allocated = false;
        }
        player.PushPlayerEvent(evAllocPicture);
        std::unique_lock lock(playback.PictureMutex);
        playback.PictureCond.wait(lock, [&] { return slot.Allocated || playback.VideoQueue.Aborted(); });
        if (playback.VideoQueue.Aborted())
            return -1;
    }

    if (!slot.HasOverlay) {
        // The display cannot take this size: nothing of this seek shows.
        ff::av_frame_unref(frame);
        NoPictureComing(playback);
        return 0;
    }
    ff::av_frame_unref(slot.Frame.get());
    // The decoder's own picture: whatever draws into it (the hook, the
    // subtitles) makes it writable first.
    ff::av_frame_move_ref(slot.Frame.get(), frame);
    slot.SampleAspect = slot.Frame->sample_aspect_ratio;
    slot.SubtitleBlended = false;
    player.DoHook(playback, slot.Frame.get(), width, height, pts);
    slot.Pts = pts;
    slot.Pos = pos;
    slot.SeekGeneration = playback.VideoFlushGeneration;
    playback.PictureWrite = (playback.PictureWrite + 1) % PictureSlotCount;
    {
        std::lock_guard lock(playback.PictureMutex);
        slot.TargetClock = ComputeTargetTime(playback, pts);
        ++playback.PictureCount;
    }
    playback.LastQueuedAt = NowSeconds();
    playback.QueuedSeekGeneration = slot.SeekGeneration;
    playback.RefreshWake.Notify();
    return 0;
}

void VideoThread(TPlaybackState& playback)
{
    TPlaybackHost& player = *playback.Owner;
    AVFramePtr decoded(ff::av_frame_alloc());
    AVFramePtr filtered(ff::av_frame_alloc());
    THeldPicture held;
    held.Frame.reset(ff::av_frame_alloc());
    auto ended = [&] {
        playback.OutputWidth = 0;
        playback.OutputHeight = 0;
        playback.PicturesEnded = true;
        // No more pictures: the sound does not wait for one, nor does a seek.
        StartAudio(playback);
        playback.DemuxWake.Notify();
        playback.RefreshWake.Notify();
    };
    if (!decoded || !filtered || !held.Frame) {
        ended();
        return;
    }
    const std::string filters = player.Request().VideoFilters;
    const AVRational streamTimeBase = playback.VideoStream->time_base;
    TVideoFilterGraph graph;
    // Through the graph into the picture queue: 1, 0 when the graph cannot
    // take the picture, -1 when the playback ends or has no graph.
    // Into the picture queue: 1 when the picture went its way, -1 when the
    // playback ends.
    auto queue = [&](AVFrame* picture, bool hasPts, double time, int64_t pos) -> int {
        if (!WaitToQueue(playback, playback.VideoFlushGeneration)) {
            ff::av_frame_unref(picture);
            return VideoAborted(playback) ? -1 : 1;  // else of an earlier seek than the latest
        }
        // The first picture decoded after a seek ends the stale phase.
        if (playback.DropStale && playback.FlushSeen)
            playback.DropStale = 0;
        if (OutputPicture(playback, picture, hasPts, time, pos) < 0)
            return -1;
        player.PictureQueued.SetEvent();
        return 1;
    };
    // Through the graph into the picture queue: 1, 0 when the graph cannot
    // take the picture, -1 when the playback ends or has no graph. Without
    // filters a picture already in the display's format goes as it is.
    auto present = [&](AVFrame* picture, int64_t pts) -> int {
        if (filters.empty() && picture->format == AV_PIX_FMT_YUV420P) {
            if (graph.Graph)
                graph = TVideoFilterGraph{};
            playback.OutputFormat = AV_PIX_FMT_YUV420P;
            playback.OutputWidth = picture->width;
            playback.OutputHeight = picture->height;
            const bool hasPts = pts != AV_NOPTS_VALUE;
            return queue(picture, hasPts, hasPts ? ToSeconds(pts, streamTimeBase) : 0, picture->pkt_pos);
        }
        if (!graph.Matches(picture) && !BuildVideoGraph(playback, graph, picture, filters))
            return -1;  // no pictures for this playback; the sound goes on
        picture->pts = pts;
        if (ff::av_buffersrc_add_frame_flags(graph.Source, picture, 0) < 0) {
            ff::av_frame_unref(picture);
            return 0;
        }
        bool hasPts = false;
        double time = 0;
        int64_t pos = -1;
        while (GetFilteredPicture(graph, filtered.get(), streamTimeBase, hasPts, time, pos) == 1) {
            if (queue(filtered.get(), hasPts, time, pos) < 0)
                return -1;
        }
        return 1;
    };
    for (;;) {
        WaitWhilePaused(playback);
        int64_t pts = AV_NOPTS_VALUE;
        int result = DecodeVideoFrame(playback, decoded.get(), pts);
        if (result < 0)
            break;
        if (held.Held && held.Generation != playback.VideoFlushGeneration) {
            ff::av_frame_unref(held.Frame.get());
            held.Held = false;
        }
        if (result == 2) {
            // The stream ended before the seek's target: its last picture shows.
            if (playback.ShowFrom_s >= 0 && held.Held) {
                playback.ShowFrom_s = -1;
                held.Held = false;
                if (present(held.Frame.get(), held.Pts) < 0)
                    break;
            }
            if (playback.QueuedSeekGeneration < playback.VideoFlushGeneration)
                NoPictureComing(playback);
            // The end is told without waiting for a refresh (once the
            // pictures still queued have been shown, the refresh tells it).
            playback.DrainedGeneration = playback.VideoFlushGeneration.load();
            player.UpdatePosition(playback);
            continue;
        }
        if (result == 0) {
            if (playback.PacketsWithoutPicture == MaxPacketsWithoutPicture &&
                playback.QueuedSeekGeneration < playback.VideoFlushGeneration)
                NoPictureComing(playback);
            continue;
        }
        if (playback.ShowFrom_s >= 0) {
            if (pts != AV_NOPTS_VALUE) {
                // The picture on screen at the target is the last one that
                // starts at or before it.
                const double time = ToSeconds(pts, streamTimeBase);
                if (time + playback.VideoFrameDuration <= playback.ShowFrom_s + ShowFromSlack_s) {
                    ff::av_frame_unref(held.Frame.get());
                    ff::av_frame_move_ref(held.Frame.get(), decoded.get());
                    held.Pts = pts;
                    held.Held = true;
                    held.Generation = playback.VideoFlushGeneration;
                    continue;
                }
                if (held.Held && time > playback.ShowFrom_s + ShowFromSlack_s) {
                    held.Held = false;
                    if (present(held.Frame.get(), held.Pts) < 0)
                        break;
                }
            }
            playback.ShowFrom_s = -1;
            if (held.Held) {
                ff::av_frame_unref(held.Frame.get());
                held.Held = false;
            }
        } else if (PassOverLatePicture(playback, pts, streamTimeBase)) {
            // The next picture is due a picture's time after this one, not
            // after the last one queued: it is late already.
            playback.FrameLastPts = ToSeconds(pts, streamTimeBase);
            ff::av_frame_unref(decoded.get());
            continue;
        }
        if (present(decoded.get(), pts) < 0)
            break;
    }
    ended();
}

void AllocPicture(TPlaybackState& playback)
{
    TPlaybackHost& player = *playback.Owner;
    TPictureSlot& slot = playback.Pictures[playback.PictureWrite];
    OpenVideoSurface(playback, false);
    slot.Width = playback.OutputWidth & ~1;
    slot.Height = playback.OutputHeight & ~1;
    slot.PixFmt = playback.OutputFormat;
    slot.HasOverlay = player.Display().CanShow(slot.Width, slot.Height);
    {
        std::lock_guard lock(playback.PictureMutex);
        slot.Allocated = true;
    }
    playback.PictureCond.notify_all();
}

int OpenVideoSurface(TPlaybackState& playback, bool forced)
{
    TPlaybackHost& player = *playback.Owner;
    TVideoDisplay& display = player.Display();
    int width, height, screenWidth, screenHeight;
    player.ScreenSize(screenWidth, screenHeight);
    if (screenWidth > 0) {
        width = screenWidth;
        height = screenHeight;
    } else if (playback.OutputWidth > 0) {
        width = playback.OutputWidth & ~1;
        height = playback.OutputHeight & ~1;
    } else if (playback.VideoWidth > 0 && player.Request().VideoFilters.empty()) {
        // Before the first picture: the decoder's size is the pictures'.
        width = playback.VideoWidth & ~1;
        height = playback.VideoHeight & ~1;
    } else {
        width = 640;
        height = 480;
    }
    // A window of the player's own stands upright.
    if (screenWidth <= 0 && (playback.Rotation == 90 || playback.Rotation == 270))
        std::swap(width, height);
    if (!forced && display.HasWindow() && display.Width() == width && display.Height() == height &&
        playback.Width == width && playback.Height == height)
        return 0;
    if (!display.SetMode(player.Request().ScreenHandle, width, height)) {
        player.ReportError("SDL: could not set video mode.", false);
        return -1;
    }
    // A host window keeps its own size: it is the screen size from now on.
    player.ScreenSize(screenWidth, screenHeight);
    if (display.IsForeign() && screenWidth <= 0)
        player.SetScreenSize(display.Width(), display.Height());
    playback.Width = display.Width();
    playback.Height = display.Height();
    return 0;
}

void DisplayVideo(TPlaybackState& playback, bool redraw)
{
    // Nothing to show: no surface either.
    if (!playback.HasVideo() && playback.ShowMode != 1)
        return;
    if (!playback.Owner->Display().HasWindow())
        OpenVideoSurface(playback, false);
    if (playback.HasAudio() && playback.ShowMode == 1)
        DisplayWaveform(playback);
    else if (playback.HasVideo())
        DisplayPicture(playback, redraw);
}

SDL_Rect PictureRect(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight, float aspectRatio,
                     AVRational sampleAspect)
{
    double a;
    if (aspectRatio < 0 && areaWidth != 0 && areaHeight != 0) {
        a = static_cast<double>(areaWidth) / areaHeight;
    } else if (aspectRatio > 0) {
        a = aspectRatio;
    } else {
        double p = sampleAspect.num == 0 || sampleAspect.den == 0 ? 0 : av_q2d(sampleAspect);
        if (p <= 0)
            p = 1;
        a = pictureHeight > 0 ? pictureWidth * p / pictureHeight : 1;
    }
    int h = areaHeight;
    int w = static_cast<int>(std::nearbyint(h * a)) & ~1;
    if (w > areaWidth) {
        w = areaWidth;
        h = static_cast<int>(std::nearbyint(w / a)) & ~1;
    }
    return SDL_Rect{(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

namespace {

// Where the picture goes: the area fitted with the picture as it shows,
// turned upright (a quarter turn swaps its sides and its pixel aspect).
SDL_Rect UprightPictureRect(const TPlaybackState& playback, int width, int height, float aspectRatio,
                            AVRational sampleAspect)
{
    const bool sideways = playback.Rotation == 90 || playback.Rotation == 270;
    SDL_Rect rect = sideways ? PictureRect(playback.Width, playback.Height, height, width, aspectRatio,
                                           AVRational{sampleAspect.den, sampleAspect.num})
                             : PictureRect(playback.Width, playback.Height, width, height, aspectRatio, sampleAspect);
    rect.x += playback.Left;
    rect.y += playback.Top;
    return rect;
}

}  // namespace

void PrepareDisplay(TPlaybackState& playback)
{
    if (!playback.HasVideo() || playback.VideoWidth <= 0 || !playback.Owner->Request().VideoFilters.empty())
        return;
    const int width = playback.VideoWidth & ~1, height = playback.VideoHeight & ~1;
    const SDL_Rect rect =
        UprightPictureRect(playback, width, height, playback.Owner->AspectRatio(), playback.VideoSampleAspect);
    playback.Owner->Display().Prepare(width, height, rect, playback.Rotation);
}

void DisplayPicture(TPlaybackState& playback, bool redraw)
{
    TPlaybackHost& player = *playback.Owner;
    TVideoDisplay& display = player.Display();
    if (redraw) {
        AVFramePtr shown(ff::av_frame_alloc());
        int width = 0, height = 0;
        double pts = 0;
        if (!shown || !player.CopyShownPicture(shown.get(), width, height, pts))
            return;
        const SDL_Rect rect =
            UprightPictureRect(playback, width, height, player.AspectRatio(), shown->sample_aspect_ratio);
        display.ShowPicture(shown.get(), width, height, rect, playback.Rotation);
        return;
    }

    TPictureSlot& slot = playback.Pictures[playback.PictureRead];
    if (!slot.HasOverlay || !slot.Frame || slot.Frame->data[0] == nullptr)
        return;
    if (playback.HasSubtitle() && !slot.SubtitleBlended) {
        int count;
        {
            std::lock_guard lock(playback.SubtitleMutex);
            count = playback.SubtitleCount;
        }
        if (count > 0) {
            TSubtitleSlot& sub = playback.SubtitleSlots[playback.SubtitleRead];
            // The picture is the decoder's own: the subtitle goes on a copy.
            if (sub.HasSub && slot.Pts >= sub.Pts + sub.Sub.start_display_time / 1000.0 &&
                ff::av_frame_make_writable(slot.Frame.get()) >= 0) {
                for (unsigned i = 0; i < sub.Sub.num_rects; ++i)
                    BlendSubtitleRect(slot.Frame.get(), *sub.Sub.rects[i], slot.Width, slot.Height);
                slot.SubtitleBlended = true;
            }
        }
    }
    const SDL_Rect rect = UprightPictureRect(playback, slot.Width, slot.Height, player.AspectRatio(), slot.SampleAspect);
    display.ShowPicture(slot.Frame.get(), slot.Width, slot.Height, rect, playback.Rotation);
    player.KeepShownPicture(slot.Frame.get(), slot.Width, slot.Height, slot.Pts);
}

void DisplayWaveform(TPlaybackState& playback)
{
    TPlaybackHost& player = *playback.Owner;
    TVideoDisplay& display = player.Display();
    const int channels = std::max(1, playback.AudioChannels.load());
    const int width = playback.Width;
    const int height = playback.Height;
    auto wrap = [](int64_t i) { return static_cast<int>(((i % SampleArraySize) + SampleArraySize) % SampleArraySize); };
    const int16_t* samples = playback.SampleArray.data();

    int start;
    if (!playback.Paused) {
        int64_t delay = AudioBytesPending(playback) / (2 * channels);
        int64_t callback = player.LastAudioCallbackTime;
        if (callback != 0)
            delay -= (ff::av_gettime() - callback) * playback.AudioSampleRate / 1000000;
        delay += 2 * width;
        if (delay < width)
            delay = width;
        start = wrap(playback.SampleIndex - delay * channels);
        int best = INT32_MIN;
        int chosen = start;
        for (int i = 0; i < 1000; i += channels) {
            int idx = wrap(static_cast<int64_t>(start) - i);
            auto s = [&](int k) { return static_cast<int>(samples[wrap(idx + static_cast<int64_t>(k) * channels)]); };
            int score = s(0) - s(9);
            if (score > best && (s(4) ^ s(5)) < 0) {
                best = score;
                chosen = idx;
            }
        }
        start = chosen;
        playback.LastWaveStart = start;
    } else {
        start = playback.LastWaveStart;
    }

    display.FillRectangle(playback.Left, playback.Top, width, height, 0, 0, 0);
    const int band = height / channels;
    const int half = band * 9 / 20;
    for (int ch = 0; ch < channels; ++ch) {
        int i = start + ch;
        int y1 = playback.Top + ch * band + band / 2;
        for (int x = 0; x < width; ++x) {
            int y = (samples[wrap(i)] * half) >> 15;
            if (y < 0)
                display.FillRectangle(playback.Left + x, y1 - (-y), 1, -y, 255, 255, 255);
            else if (y > 0)
                display.FillRectangle(playback.Left + x, y1, 1, y, 255, 255, 255);
            i += channels;
            if (i >= SampleArraySize)
                i -= SampleArraySize;
        }
    }
    for (int ch = 1; ch < channels; ++ch)
        display.FillRectangle(playback.Left, playback.Top + ch * band, width, 1, 255, 255, 255);
    display.Present();
}

}  // namespace tessaro
