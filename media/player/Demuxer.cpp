#include "media/player/Demuxer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <system_error>
#include <thread>

#include "engine/codec/CodecTexts.h"
#include "engine/codec/DisplayRotation.h"
#include "engine/codec/KeyFrameSeek.h"
#include "engine/codec/MediaBounds.h"
#include "engine/codec/TimeStamps.h"
#include "engine/io/FFmpegFileName.h"
#include "engine/io/FormatIO.h"
#include "engine/loader/FFmpegLoader.h"
#include "media/player/AudioPath.h"
#include "media/player/PlaybackHost.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlaybackSync.h"
#include "media/player/SubtitlePath.h"
#include "media/player/VideoPath.h"
#include "platform/core/Format.h"
#include "platform/core/MainThread.h"

namespace tessaro {
namespace {

constexpr int MaxQueueBytes = 15 * 1024 * 1024;
constexpr int AudioQueueMark = 327680;
constexpr int PacketQueueMark = 5;
// The longest wait between looks at the queues (notices end it sooner).
constexpr int DemuxIdleBound_ms = 100;

// Sets the opening's status and wakes the thread that waits in OpenPlayback
// (on the main thread it waits pumping: a queued call wakes it).
void SetOpenStatus(TPlaybackState& playback, int status)
{
    playback.OpenStatus = status;
    playback.OpenWake.Notify();
    if (playback.OpenerIsMainThread)
        PostToMainThread([] {});
}

void WaitWhileOpenStatus(TPlaybackState& playback, int whileValue)
{
    if (IsMainThread()) {
        WaitPumping([&] { return playback.OpenStatus != whileValue; }, 100);
        return;
    }
    playback.OpenWake.Wait([&] { return playback.OpenStatus != whileValue; });
}

bool QueuesFull(TPlaybackState& playback)
{
    int total = playback.AudioQueue.Size() + playback.VideoQueue.Size() + playback.SubtitleQueue.Size();
    if (total > MaxQueueBytes)
        return true;
    bool audioFull = !playback.HasAudio() || playback.AudioQueue.Size() > AudioQueueMark;
    bool videoFull = !playback.HasVideo() || playback.VideoQueue.Count() > PacketQueueMark;
    bool subtitleFull = !playback.HasSubtitle() || playback.SubtitleQueue.Count() > PacketQueueMark;
    return audioFull && videoFull && subtitleFull;
}

bool QueuesEmpty(TPlaybackState& playback)
{
    return playback.AudioQueue.Size() == 0 && playback.VideoQueue.Size() == 0 && playback.SubtitleQueue.Size() == 0;
}

// Whether Packet is sound that ends before the time a seek went to; the
// first one that does not ends the dropping.
bool SoundBeforeLanding(TPlaybackState& playback, const AVPacket* packet)
{
    if (!playback.DropSoundBeforeLanding)
        return false;
    const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (time != AV_NOPTS_VALUE) {
        const double end =
            ToSeconds(time + std::max<int64_t>(packet->duration, 0), playback.AudioStream->time_base);
        if (end <= playback.LandingTime)
            return true;
    }
    playback.DropSoundBeforeLanding = false;
    return false;
}

// Into the queue of its stream; packets of other streams are dropped.
void QueuePacket(TPlaybackState& playback, AVPacket* packet)
{
    if (packet->stream_index == playback.AudioIndex) {
        if (!SoundBeforeLanding(playback, packet))
            playback.AudioQueue.Put(packet);
    } else if (packet->stream_index == playback.VideoIndex)
        playback.VideoQueue.Put(packet);
    else if (packet->stream_index == playback.SubtitleIndex)
        playback.SubtitleQueue.Put(packet);
    ff::av_packet_unref(packet);
}

// The queues after a seek landed: emptied, each with the seek's marker
// first; the packets read from the key frame on follow.
void StartSeekLanding(TPlaybackState& playback, int64_t target, bool byTime)
{
    TPlaybackHost& player = *playback.Owner;
    // The markers name this seek: an earlier seek's marker still queued
    // goes with the flush. A seek by time shows the picture at its target:
    // the video decodes from the key frame and passes over the pictures
    // before it.
    const int generation = playback.SeekCount + 1;
    AVPacket marker;
    InitFlushPacket(marker, generation, byTime ? target : AV_NOPTS_VALUE);
    if (playback.HasAudio()) {
        playback.AudioQueue.Flush();
        playback.AudioQueue.Put(&marker);
    }
    if (playback.HasSubtitle()) {
        playback.SubtitleQueue.Flush();
        playback.SubtitleQueue.Put(&marker);
    }
    if (playback.HasVideo()) {
        playback.FlushSeen = 0;
        playback.VideoQueue.Flush();
        playback.VideoQueue.Put(&marker);
        player.PictureQueued.ResetEvent();
    }
    playback.SeekTarget_us = byTime ? target : AV_NOPTS_VALUE;
    playback.DropStale = 1;
    playback.SeekCount = generation;
    // The sound before the target is left out as its pictures are. The
    // packets read from the key frame on hold earlier sound, and so does
    // a program stream's sound that follows a picture in the file (up to
    // half a second before it).
    if (byTime && playback.HasAudio()) {
        playback.LandingTime = static_cast<double>(target) / AV_TIME_BASE;
        playback.DropSoundBeforeLanding = true;
    }
    // The video goes on to this seek's picture, paused or not.
    playback.PauseWake.Notify();
    playback.RefreshWake.Notify();
}

// A seek by time lands on the key frame: the queues start over there, and
// the packets from it on are queued as they are read, so the video decodes
// while the reading goes on to the target. A later key frame at or before
// the target starts them over again.
class TLandingQueues : public TKeyFrameSink {
public:
    TLandingQueues(TPlaybackState& playback, int64_t target) : playback_(playback), target_(target) {}
    void FromKeyFrame() override
    {
        StartSeekLanding(playback_, target_, true);
        landed_ = true;
    }
    void Packet(AVPacketPtr packet) override { QueuePacket(playback_, packet.get()); }
    // The playback ends, or a newer seek was asked for: the search goes no
    // further (it may read thousands of packets).
    bool Abandoned() const override { return playback_.AbortRequest || playback_.SeekRequest; }
    bool Landed() const { return landed_; }

private:
    TPlaybackState& playback_;
    const int64_t target_;
    bool landed_ = false;
};

// Carries out the latest seek asked for. One asked while the key frame of
// another is looked for replaces it there; a stop ends it at once (the reads
// and seeks fail from then on, which is no error).
void CarryOutSeek(TPlaybackState& playback)
{
    TPlaybackHost& player = *playback.Owner;
    AVFormatContext* context = playback.FormatContext.get();
    for (;;) {
        playback.DropSoundBeforeLanding = false;
        // Before the seek generation moves on: the end of the new time line
        // is one of its own.
        playback.EndOfFile = 0;
        int64_t target, relative;
        int flags;
        {
            // A request that comes from now on is the next seek.
            std::lock_guard lock(playback.SeekLock);
            target = playback.SeekPos;
            relative = playback.SeekRel;
            flags = playback.SeekFlags;
            playback.SeekRequest = 0;
        }
        int result = -1;
        // A seek by time lands on the video's key frame at or before the target
        // and decodes on from there.
        const bool byTime = !(flags & (AVSEEK_FLAG_BYTE | AVSEEK_FLAG_ANY | AVSEEK_FLAG_FRAME));
        TLandingQueues landing(playback, target);
        if (byTime && playback.HasVideo()) {
            const AVRational timeBase = playback.VideoStream->time_base;
            result = SeekToKeyFrame(context, playback.VideoIndex, FromMicroseconds(target, timeBase), flags, landing);
        }
        if (playback.AbortRequest)
            return;
        if (result == AVERROR_EXIT && playback.SeekRequest)
            continue;
        if (result < 0) {
            int64_t lowest = relative > 0 ? target - relative + 2 : INT64_MIN;
            int64_t highest = relative < 0 ? target - relative - 2 : INT64_MAX;
            result = ff::avformat_seek_file(context, -1, lowest, target, highest, flags);
            if (result < 0)
                result = ff::av_seek_frame(context, -1, target, flags);
            if (result < 0)
                result = ff::av_seek_frame(context, -1, target, flags ^ AVSEEK_FLAG_BACKWARD);
        }
        if (playback.AbortRequest)
            return;
        if (result < 0) {
            player.ReportError(Format("%s: error while seeking", playback.FileName), false);
            if (playback.HasVideo())
                player.PictureQueued.SetEvent();
        } else if (!landing.Landed()) {
            StartSeekLanding(playback, target, byTime);
        }
        playback.ReadErrorReported = 0;
        {
            std::lock_guard lock(playback.SeekLock);
            if (!playback.SeekRequest)
                player.SeekDone.SetEvent();
        }
        return;
    }
}

// The demuxer's streams of one type that the player plays: the library's
// choice of the best one.
int ChooseStream(AVFormatContext* context, AVMediaType type, int wanted, int related)
{
    int index = ff::av_find_best_stream(context, type, wanted, related, nullptr, 0);
    return index >= 0 ? index : -1;
}

}  // namespace

int DemuxInterrupt(void* opaque)
{
    const auto* playback = static_cast<const TPlaybackState*>(opaque);
    return playback != nullptr && playback->AbortRequest ? 1 : 0;
}

std::shared_ptr<TPlaybackState> OpenPlayback(TPlaybackHost& player, const std::string& fileName, bool startPaused)
{
    std::shared_ptr<TPlaybackState> playback;
    try {
        playback = std::make_shared<TPlaybackState>();
    } catch (const std::bad_alloc&) {
    }
    if (playback) {
        playback->VideoPacket.reset(ff::av_packet_alloc());
        playback->AudioPacket.reset(ff::av_packet_alloc());
        playback->AudioFrame.reset(ff::av_frame_alloc());
        for (TPictureSlot& slot : playback->Pictures)
            slot.Frame.reset(ff::av_frame_alloc());
    }
    if (!playback || !playback->VideoPacket || !playback->AudioPacket || !playback->AudioFrame ||
        !playback->Pictures[0].Frame || !playback->Pictures[1].Frame) {
        player.ReportError("av_mallocz() failed.", true);
        return nullptr;
    }
    playback->Owner = &player;
    if (startPaused)
        playback->Paused = 1;
    playback->OpenerIsMainThread = IsMainThread();
    playback->FileName = fileName;
    playback->Left = 0;
    playback->Top = 0;

    try {
        playback->DemuxThreadHandle = std::thread(DemuxThread, std::ref(*playback));
    } catch (const std::system_error&) {
        player.ReportError("SDL_CreateThread() failed.", true);
        return nullptr;
    }
    WaitWhileOpenStatus(*playback, 0);
    if (playback->OpenStatus > 0) {
        if (!playback->HasVideo() && !player.Request().DisableDisplay)
            playback->ShowMode = 1;
        try {
            playback->RefreshThreadHandle = std::thread(RefreshThread, std::ref(*playback));
        } catch (const std::system_error&) {
            player.ReportError("SDL_CreateThread() failed.", true);
            ClosePlayback(*playback);
            return nullptr;
        }
        return playback;
    }
    WaitWhileOpenStatus(*playback, -1);
    if (playback->DemuxThreadHandle.joinable())
        playback->DemuxThreadHandle.join();
    return nullptr;
}

void ClosePlayback(TPlaybackState& playback)
{
    playback.AbortRequest = 1;
    playback.NotifyAll();
    if (playback.DemuxThreadHandle.joinable())
        playback.DemuxThreadHandle.join();
    if (playback.RefreshThreadHandle.joinable())
        playback.RefreshThreadHandle.join();
    for (TPictureSlot& slot : playback.Pictures) {
        if (slot.Frame)
            ff::av_frame_unref(slot.Frame.get());
        slot.HasOverlay = false;
    }
}

namespace {

// Every way out of the demuxing thread, also after a failure while opening.
void CloseDemuxInput(TPlaybackState& playback)
{
    if (playback.OpenStatus != 1)
        SetOpenStatus(playback, -1);
    if (playback.AudioIndex >= 0)
        CloseStreamComponent(playback, playback.AudioIndex);
    if (playback.VideoIndex >= 0)
        CloseStreamComponent(playback, playback.VideoIndex);
    if (playback.SubtitleIndex >= 0)
        CloseStreamComponent(playback, playback.SubtitleIndex);
    playback.Owner->DetachProbe();
    playback.FormatContext.reset();
    if (playback.OpenStatus == -1)
        SetOpenStatus(playback, -2);
}

// Opens the input and its streams; false (the reason in the player's
// error text) when nothing can be played.
bool OpenDemuxInput(TPlaybackState& playback)
{
    TPlaybackHost& player = *playback.Owner;
    const TPlayerSettings& settings = player.Settings();
    AVFormatContextPtr fresh(ff::avformat_alloc_context());
    if (!fresh) {
        player.SetLastErrMsg(OpenErrorText(playback.FileName, AVERROR(ENOMEM)));
        return false;
    }
    // Each playback's input has its own interrupt callback.
    fresh->interrupt_callback.callback = DemuxInterrupt;
    fresh->interrupt_callback.opaque = &playback;
    TDictionaryOwner options;
    const TPlaybackRequest request = player.Request();
    if (request.FrameWidth > 0 && request.FrameHeight > 0)
        options.Set("video_size", Format("%dx%d", request.FrameWidth, request.FrameHeight).c_str());
    options.Set("framerate", "25");
    const std::string name = ToFFmpegFileName(playback.FileName);
    // The open takes the context, and frees it when it fails.
    AVFormatContext* context = fresh.release();
    TFormatProbe probed;
    int result = OpenInputFile(&context, name, nullptr, options.Address(), &probed);
    if (result < 0) {
        player.SetLastErrMsg(OpenErrorText(playback.FileName, result, probed));
        return false;
    }
    playback.FormatContext.reset(context);
    {
        TStreamAnalysisOptions analysis(context);
        std::lock_guard lock(CodecLock);
        result = ff::avformat_find_stream_info(context, analysis.Get());
    }
    if (result < 0) {
        player.SetLastErrMsg(Format("%s: could not find codec parameters", playback.FileName));
        return false;
    }
    if (context->pb != nullptr)
        context->pb->eof_reached = 0;
    const std::string demuxer = context->iformat && context->iformat->name ? context->iformat->name : "";
    playback.IsImage2 = demuxer == "image2";
    playback.IsCapture = demuxer == "vfwcap" || demuxer == "vfwcapture";
    playback.StartTime = context->start_time != AV_NOPTS_VALUE ? context->start_time : 0;
    playback.Duration = context->duration != AV_NOPTS_VALUE ? context->duration : -1;

    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard = AVDISCARD_ALL;
    int video = request.DisableVideo
                    ? -1
                    : ChooseStream(context, AVMEDIA_TYPE_VIDEO, settings.WantedStreamIndex[AVMEDIA_TYPE_VIDEO], -1);
    int audio = request.DisableAudio
                    ? -1
                    : ChooseStream(context, AVMEDIA_TYPE_AUDIO, settings.WantedStreamIndex[AVMEDIA_TYPE_AUDIO], video);
    int subtitle = request.DisableVideo ? -1
                                        : ChooseStream(context, AVMEDIA_TYPE_SUBTITLE,
                                                       settings.WantedStreamIndex[AVMEDIA_TYPE_SUBTITLE],
                                                       audio >= 0 ? audio : video);
    if (audio >= 0)
        OpenStreamComponent(playback, audio);
    if (video >= 0)
        OpenStreamComponent(playback, video);
    if (subtitle >= 0)
        OpenStreamComponent(playback, subtitle);
    if (!playback.HasAudio() && !playback.HasVideo()) {
        player.SetLastErrMsg(Format("%s: could not open codecs, no stream to play.", playback.FileName));
        return false;
    }
    // With pictures the sound starts together with the first one.
    if (!playback.HasVideo())
        StartAudio(playback);
    SetOpenStatus(playback, 1);
    return true;
}

// Reads packets into the queues until the playback is aborted or the input
// fails. Between packets it waits on DemuxWake: for room in the queues, a
// seek, the pause, the end of the playback.
void ReadPackets(TPlaybackState& playback)
{
    using std::chrono::milliseconds;
    TPlaybackHost& player = *playback.Owner;
    AVFormatContext* context = playback.FormatContext.get();
    bool endOfInput = false;
    bool endQueued = false;  // the empty packet that drains the video decoder
    AVPacketPtr packet(ff::av_packet_alloc());
    while (!playback.AbortRequest && packet) {
        // Read before looking: a notice from now on ends a wait below.
        const uint64_t seen = playback.DemuxWake.Serial();
        if (playback.Paused != playback.LastPaused) {
            playback.LastPaused = playback.Paused;
            if (playback.LastPaused)
                playback.ReadPauseResult = ff::av_read_pause(context);
            else
                ff::av_read_play(context);
        }
        const bool full = QueuesFull(playback);
        playback.DemuxWaitingForRoom = full;
        // A seek waits until the picture of the one before is shown (or none
        // is coming): a slider dragged shows where it passes. Meanwhile the
        // reading goes on for that picture; the latest request replaces
        // those that wait.
        if (playback.SeekRequest && !playback.SeekPictureComing()) {
            CarryOutSeek(playback);
            endOfInput = false;
            endQueued = false;
            continue;
        }
        if (full) {
            // The video has nothing to decode toward a seek's picture: the
            // sound goes on, and its queue makes room.
            if (playback.VideoQueue.Count() == 0)
                StartAudio(playback);
            playback.DemuxWake.WaitForNotice(seen, milliseconds(DemuxIdleBound_ms));
            continue;
        }
        if ((context->pb != nullptr && context->pb->eof_reached) || endOfInput) {
            if (playback.HasVideo() && !endQueued) {
                AVPacket end{};
                end.stream_index = playback.VideoIndex;
                end.pts = end.dts = AV_NOPTS_VALUE;
                playback.VideoQueue.Put(&end);
                endQueued = true;
                player.PictureQueued.SetEvent();
            }
            if (QueuesEmpty(playback) && !playback.EndOfFile) {
                playback.EndOfFile = 1;
                playback.RefreshWake.Notify();
            }
            playback.DemuxWake.WaitForNotice(seen, milliseconds(DemuxIdleBound_ms));
            continue;
        }
        playback.InReadFrame = 1;
        const int result = ff::av_read_frame(context, packet.get());
        playback.InReadFrame = 0;
        if (playback.AbortRequest)
            break;
        if (result == AVERROR(EAGAIN)) {
            playback.DemuxWake.WaitForNotice(seen, milliseconds(10));
            continue;
        }
        if (result < 0) {
            if (playback.HasVideo())
                player.PictureQueued.SetEvent();
            if (!playback.IsImage2 && !playback.ReadErrorReported) {
                playback.ReadErrorReported = 1;
                if (result == AVERROR_EOF)
                    player.Log(llInfo, Format("reach end of file: %s", playback.FileName));
                else
                    player.ReportError(Format("error #%d while reading file: %s", result, playback.FileName), false);
            }
            if (result == AVERROR_EOF) {
                endOfInput = true;
                continue;
            }
            if (context->pb != nullptr && context->pb->error)
                break;
            playback.DemuxWake.WaitForNotice(seen, milliseconds(DemuxIdleBound_ms));
            continue;
        }
        QueuePacket(playback, packet.get());
    }
}

}  // namespace

void DemuxThread(TPlaybackState& playback)
{
    if (OpenDemuxInput(playback)) {
        ReadPackets(playback);
        // An I/O error ends the reading, not the playback.
        playback.DemuxWake.Wait([&] { return playback.AbortRequest != 0; });
    }
    CloseDemuxInput(playback);
    // SDL keeps an error text per thread (a device that did not open leaves
    // one); this thread is not SDL's, so SDL would never free it.
    ff::SDL_TLSCleanup();
}

int OpenStreamComponent(TPlaybackState& playback, int index)
{
    TPlaybackHost& player = *playback.Owner;
    const TPlayerSettings& settings = player.Settings();
    AVFormatContext* context = playback.FormatContext.get();
    if (index < 0 || index >= static_cast<int>(context->nb_streams))
        return -1;
    AVStream* stream = context->streams[index];
    const AVCodec* codec = ff::avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContextPtr decoder(ff::avcodec_alloc_context3(codec));
    if (!decoder || ff::avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
        player.ReportError("avcodec_open() failed.", false);
        return -1;
    }
    // What a header claims that no file holds is not played.
    if (decoder->codec_type == AVMEDIA_TYPE_AUDIO && !SampleRatePlayable(decoder->sample_rate)) {
        player.ReportError(SampleRateRefusal(decoder->sample_rate, true), false);
        return -1;
    }
    if (decoder->codec_type == AVMEDIA_TYPE_VIDEO && PictureSizeTooLarge(decoder->width, decoder->height)) {
        player.ReportError(PictureSizeRefusal(decoder->width, decoder->height), false);
        return -1;
    }
    LimitDecodedPictures(decoder.get());
    decoder->pkt_timebase = stream->time_base;
    decoder->debug = settings.DecoderDebug;
    decoder->workaround_bugs = settings.WorkaroundBugs;
    decoder->lowres = settings.LowResolution;
    decoder->idct_algo = settings.IdctAlgorithm;
    if (settings.Fast)
        decoder->flags2 |= AV_CODEC_FLAG2_FAST;
    decoder->skip_frame = settings.SkipFrame;
    decoder->skip_idct = settings.SkipIdct;
    decoder->skip_loop_filter = settings.SkipLoopFilter;
    decoder->err_recognition = settings.ErrorRecognition;
    decoder->error_concealment = settings.ErrorConcealment;
    // 0: the codec uses the machine's cores; one thread cannot keep up with HD
    // pictures on a busy machine.
    decoder->thread_count = 0;
    {
        std::lock_guard lock(CodecLock);
        if (codec == nullptr || ff::avcodec_open2(decoder.get(), codec, nullptr) < 0) {
            player.ReportError("avcodec_open() failed.", false);
            return -1;
        }
    }

    switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        // A rate no device takes is resampled to the nearest one devices do.
        playback.AudioSampleRate = DeviceSampleRate(decoder->sample_rate);
        playback.AudioChannels = decoder->ch_layout.nb_channels == 1 ? 1 : 2;
        playback.AudioStream = stream;
        playback.AudioDecoder = std::move(decoder);
        if (!OpenAudioDevice(playback)) {
            player.ReportError(std::string("SDL_OpenAudio() failed: ") + ff::SDL_GetError(), false);
            // The stream still times the playback, silently.
            OpenTimerDevice(playback);
        }
        stream->discard = AVDISCARD_DEFAULT;
        playback.AudioDuration =
            stream->duration != AV_NOPTS_VALUE ? ToMicroseconds(stream->duration, stream->time_base) : -1;
        playback.AudioBufSize = 0;
        playback.AudioBufIndex = 0;
        playback.AudioQueue.Init();
        playback.AudioQueue.Put(player.FlushPacket());
        playback.AudioIndex = index;
        break;
    case AVMEDIA_TYPE_VIDEO: {
        stream->discard = AVDISCARD_DEFAULT;
        AVRational rate = ff::av_guess_frame_rate(context, stream, nullptr);
        playback.VideoFrameDuration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
        playback.VideoWidth = decoder->width;
        playback.VideoHeight = decoder->height;
        playback.Rotation = DisplayRotationClockwise(stream);
        // The container's pixel aspect first, as each picture gets it.
        playback.VideoSampleAspect = stream->sample_aspect_ratio.num > 0 && stream->sample_aspect_ratio.den > 0
                                         ? stream->sample_aspect_ratio
                                         : decoder->sample_aspect_ratio;
        playback.VideoStream = stream;
        playback.VideoDecoder = std::move(decoder);
        playback.VideoQueue.Init();
        playback.VideoQueue.Put(player.FlushPacket());
        playback.VideoIndex = index;
        try {
            playback.VideoThreadHandle = std::thread(VideoThread, std::ref(playback));
        } catch (const std::system_error&) {
            player.ReportError("SDL_CreateThread() failed.", false);
            CloseStreamComponent(playback, index);
            return -1;
        }
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
        stream->discard = AVDISCARD_DEFAULT;
        playback.SubtitleStream = stream;
        playback.SubtitleDecoder = std::move(decoder);
        playback.SubtitleQueue.Init();
        playback.SubtitleQueue.Put(player.FlushPacket());
        playback.SubtitleIndex = index;
        try {
            playback.SubtitleThreadHandle = std::thread(SubtitleThread, std::ref(playback));
        } catch (const std::system_error&) {
            player.ReportError("SDL_CreateThread() failed.", false);
            CloseStreamComponent(playback, index);
            return -1;
        }
        break;
    default:
        return -1;
    }
    return 0;
}

void CloseStreamComponent(TPlaybackState& playback, int index)
{
    AVFormatContext* context = playback.FormatContext.get();
    if (context == nullptr || index < 0 || index >= static_cast<int>(context->nb_streams))
        return;
    AVStream* stream = context->streams[index];
    if (index == playback.VideoIndex) {
        playback.VideoQueue.Abort();
        playback.PauseWake.Notify();
        {
            std::lock_guard lock(playback.PictureMutex);
        }
        playback.PictureCond.notify_all();
        if (playback.VideoThreadHandle.joinable())
            playback.VideoThreadHandle.join();
        playback.VideoQueue.Done();
        playback.VideoIndex = -1;
        playback.VideoDecoder.reset();
        playback.VideoStream = nullptr;
    } else if (index == playback.AudioIndex) {
        playback.AudioQueue.Abort();
        CloseAudioDevice(playback);
        playback.AudioQueue.Done();
        playback.ReformatContext.reset();
        playback.AudioIndex = -1;
        playback.AudioDuration = -1;
        playback.AudioDecoder.reset();
        playback.AudioStream = nullptr;
    } else if (index == playback.SubtitleIndex) {
        playback.SubtitleQueue.Abort();
        {
            std::lock_guard lock(playback.SubtitleMutex);
            playback.SubtitleStreamChanged = 1;
        }
        playback.SubtitleCond.notify_all();
        if (playback.SubtitleThreadHandle.joinable())
            playback.SubtitleThreadHandle.join();
        playback.SubtitleQueue.Done();
        playback.SubtitleIndex = -1;
        playback.SubtitleDecoder.reset();
        playback.SubtitleStream = nullptr;
    }
    stream->discard = AVDISCARD_ALL;
}

}  // namespace tessaro
