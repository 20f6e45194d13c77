// The record of one playback: everything the demuxing, video, subtitle and
// refresh threads, the audio callback and the play thread share while one
// file plays. Made per Open, freed when the playback is closed (or by Open
// on failure); callers that may race with a close hold a shared reference.
//
// Threads: each field says who writes it. "atomic" fields are read by other
// threads without a lock; picture fields are guarded by PictureMutex, subtitle
// fields by SubtitleMutex.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/codec/FFmpegPtr.h"
#include "media/player/PacketQueue.h"
#include "media/player/WakeSignal.h"

namespace tessaro {

class TPlaybackHost;

constexpr int SampleArraySize = 131072;
constexpr int PictureSlotCount = 2;
constexpr int SubtitleSlotCount = 4;
constexpr int SilenceBlockBytes = 1024;

// One decoded picture waiting to be shown: a YUV 4:2:0 frame from the filter
// graph, uploaded to the display's texture on the play thread.
struct TPictureSlot {
    double Pts = 0;          // seconds
    double TargetClock = 0;  // wall-clock second when due; 0 after a flush
    int64_t Pos = -1;
    AVFramePtr Frame;        // written by the video thread only while not counted
    // The displayed size: the filter output's size rounded down to even.
    int Width = 0, Height = 0;
    int PixFmt = AV_PIX_FMT_YUV420P;
    AVRational SampleAspect{0, 1};
    bool Allocated = false;   // guarded by PictureMutex; set by AllocPicture
    bool HasOverlay = false;  // the display can show this size (AllocPicture)
    bool SubtitleBlended = false;  // play thread; the picture carries its subtitle
    int SeekGeneration = 0;   // video thread: the seeks carried out before it was decoded
};

struct TSubtitleSlot {
    double Pts = 0;
    AVSubtitle Sub{};
    bool HasSub = false;
};

struct TPlaybackState {
    TPlaybackState();
    ~TPlaybackState();
    TPlaybackState(const TPlaybackState&) = delete;
    TPlaybackState& operator=(const TPlaybackState&) = delete;

    TPlaybackHost* Owner = nullptr;
    std::string FileName;

    // Threads of the playback.
    std::thread DemuxThreadHandle, VideoThreadHandle, RefreshThreadHandle, SubtitleThreadHandle;

    // Control (AbortRequest: ClosePlayback; Paused: TogglePause; the seek
    // request: RequestSeek and the demuxing thread).
    std::atomic<int> AbortRequest{0};
    std::atomic<int> Paused{0};
    int LastPaused = 0;  // demuxing thread
    // The latest seek asked for: a new request replaces a pending one. The
    // request's fields are guarded by SeekLock; SeekRequest is also read
    // without it to see whether one is pending.
    std::mutex SeekLock;
    std::atomic<int> SeekRequest{0};
    int SeekFlags = 0;
    int64_t SeekPos = 0;
    int64_t SeekRel = 0;
    std::atomic<int> ReadPauseResult{0};
    // What the threads wait on. DemuxWake: a seek request, room in a queue, a
    // pause toggled, a seek's picture shown or none coming, the end.
    // RefreshWake: a picture queued or flushed, the pause, a seek carried
    // out, none of its pictures coming, the end of the file. RefreshHandled:
    // the play thread has handled a refresh. PauseWake: the video thread,
    // waiting while paused: a resume or a seek carried out. OpenWake:
    // OpenStatus changed. Each is notified on abort too.
    TWakeSignal DemuxWake, RefreshWake, RefreshHandled, PauseWake, OpenWake;
    // The opened input; demuxing thread (its exit path closes it).
    AVFormatContextInputPtr FormatContext;
    AVIOInterruptCB InterruptCallback{};

    // Streams (demuxing thread, before OpenStatus becomes 1).
    std::atomic<int> AudioIndex{-1}, VideoIndex{-1}, SubtitleIndex{-1};
    AVStream* AudioStream = nullptr;
    AVStream* VideoStream = nullptr;
    AVStream* SubtitleStream = nullptr;
    AVCodecContextPtr AudioDecoder, VideoDecoder, SubtitleDecoder;

    // Audio (the audio callback, SDL's audio thread). The device is opened
    // paused and started by StartAudio; AudioDeviceLock guards starting it
    // against closing it.
    SDL_AudioDeviceID AudioDevice = 0;
    // Without a sound device the callback runs on a thread of the player's
    // own at the device's pace, writing into a buffer nobody plays.
    bool TimerDevice = false;  // guarded by AudioDeviceLock
    std::thread TimerDeviceThread;
    std::atomic<bool> TimerDeviceStop{false};  // set under TimerDeviceMutex
    std::mutex TimerDeviceMutex;
    std::condition_variable TimerDeviceCond;
    std::mutex AudioDeviceLock;
    std::atomic<bool> AudioStarted{false};
    std::atomic<double> AudioClock{0};
    TPacketQueue AudioQueue;
    std::vector<uint8_t> AudioBuf2;         // converted samples, sized per frame
    std::vector<uint8_t> AudioSilence;      // SilenceBlockBytes zero bytes
    const uint8_t* AudioBuf = nullptr;
    std::atomic<int> AudioBufSize{0}, AudioBufIndex{0};
    AVPacketPtr AudioPacket;
    AVFramePtr AudioFrame;
    SwrContextPtr ReformatContext;
    // The converter's last piece was full: more of its frame waits in it.
    bool AudioConverterHoldsMore = false;
    // What ReformatContext was made for.
    int AudioSrcFormat = -1, AudioSrcRate = 0;
    AVChannelLayout AudioSrcLayout{};
    // The device's format: signed 16-bit interleaved, 1 or 2 channels.
    std::atomic<int> AudioSampleRate{0}, AudioChannels{0};
    bool AudioDecoderDraining = false;
    int AudioFlushGeneration = 0;  // audio thread: the seek generation of the last flush marker
    // The seeks carried out before the packet AudioClock was last set from.
    std::atomic<int> AudioClockSeekGeneration{0};

    // Display (play thread; ShowMode set before the refresh thread starts).
    std::atomic<int> ShowMode{0};
    std::vector<int16_t> SampleArray;  // audio thread writes, play thread reads
    std::atomic<int> SampleIndex{0};
    int LastWaveStart = 0;

    // Subtitles.
    std::atomic<int> SubtitleStreamChanged{0};
    TPacketQueue SubtitleQueue;
    TSubtitleSlot SubtitleSlots[SubtitleSlotCount];
    int SubtitleCount = 0;  // guarded by SubtitleMutex
    int SubtitleRead = 0;   // play thread
    int SubtitleWrite = 0;  // subtitle thread
    std::mutex SubtitleMutex;
    std::condition_variable SubtitleCond;

    // Picture timing. FrameTimer: guarded by PictureMutex (video thread and
    // TogglePause). FrameLastPts, FrameLastDelay: video thread.
    double FrameTimer = 0;
    double FrameLastPts = 0;
    double FrameLastDelay = 0;
    std::atomic<double> VideoClock{0};  // video thread; read by the refresh
    TPacketQueue VideoQueue;
    // Play thread and TogglePause.
    std::atomic<double> VideoCurrentPts{0}, VideoCurrentPtsDrift{0};
    std::atomic<int64_t> VideoCurrentPos{-1};
    TPictureSlot Pictures[PictureSlotCount];
    int PictureCount = 0;  // guarded by PictureMutex
    int PictureRead = 0;   // play thread
    int PictureWrite = 0;  // video thread
    std::mutex PictureMutex;
    std::condition_variable PictureCond;

    // Display area (play thread).
    int Width = 0, Height = 0, Left = 0, Top = 0;

    // Video decoding (video thread).
    int64_t FaultyPts = 0, FaultyDts = 0;
    int64_t LastPtsForFault = AV_NOPTS_VALUE, LastDtsForFault = AV_NOPTS_VALUE;
    bool VideoDecoderDraining = false;
    bool VideoDrained = false;       // the decoder has given its last picture
    int PacketsWithoutPicture = 0;  // sent since the decoder last gave one
    AVPacketPtr VideoPacket;
    double VideoFrameDuration = 0.04;  // seconds, from the stream's frame rate
    // The filter graph's output size and format, 0 while there is no graph.
    std::atomic<int> OutputWidth{0}, OutputHeight{0}, OutputFormat{AV_PIX_FMT_NONE};
    std::atomic<float> SkipFrames{1};
    float SkipFramesIndex = 0;  // video thread
    // Video thread: the decoder leaves out the pictures nothing refers to
    // (on the way to a seek's target, or to catch up when behind).
    bool SkipNonReference = false;
    bool CatchingUp = false;
    double LastQueuedAt = 0;  // wall-clock second a picture was last queued
    std::atomic<int> RefreshPending{0};
    // The decoder's picture size at open (CurrentFrame, OnFileOpen), as stored.
    int VideoWidth = 0, VideoHeight = 0;
    // Degrees clockwise (0, 90, 180, 270) that turn the stored pictures
    // upright (the stream's display matrix); set at open.
    int Rotation = 0;
    AVRational VideoSampleAspect{0, 1};  // the decoder's at open

    // Opening: 0 pending, 1 opened, -1 failing, -2 failed.
    std::atomic<int> OpenStatus{0};
    bool OpenerIsMainThread = false;  // set before the demuxing thread starts

    // File facts (demuxing thread, before OpenStatus becomes 1).
    int64_t StartTime = 0;
    int64_t Duration = -1;
    std::atomic<int64_t> AudioDuration{-1};
    int IsImage2 = 0, IsCapture = 0;

    // Reading.
    int ReadErrorReported = 0;  // demuxing thread
    // The demuxing thread waits for room in the queues.
    std::atomic<bool> DemuxWaitingForRoom{false};
    // Demuxing thread: after a seek by time, sound packets that end before
    // its target (seconds) are left out, up to the first that does not.
    bool DropSoundBeforeLanding = false;
    double LandingTime = 0;
    // The seek generation whose end psEnd told (with video: once per end), -1 none.
    std::atomic<int> EndReported{-1};
    std::atomic<int> EndOfFile{0};
    std::atomic<int> InReadFrame{0};

    // Pause handling.
    std::atomic<int> DropStale{0};
    std::atomic<int> FlushSeen{0};
    // Seeks carried out (demuxing thread), and the seek generation of the
    // picture last shown (play thread): until the picture of the latest seek
    // is shown, the video clock still runs on the old time line.
    std::atomic<int> SeekCount{0};
    // The latest seek's target by time (microseconds, start time included),
    // set before SeekCount moves; AV_NOPTS_VALUE for a seek of another kind.
    std::atomic<int64_t> SeekTarget_us{AV_NOPTS_VALUE};
    std::atomic<int> ShownSeekGeneration{0};
    // Video thread: the seek generation of the last flush marker; that of
    // the last picture it queued; the latest generation it found no picture
    // for (the stream ended, or the display could take none).
    std::atomic<int> VideoFlushGeneration{0};
    std::atomic<int> QueuedSeekGeneration{-1};
    std::atomic<int> NoPictureGeneration{-1};
    // Video thread: after a seek by time, decoded pictures before this time
    // (seconds, the stream's time line) are passed over; none when negative.
    double ShowFrom_s = -1;
    // The video thread has ended: no picture of a seek is coming.
    std::atomic<bool> PicturesEnded{false};
    // Video thread: the latest seek generation whose last picture the
    // decoder has given (the stream ended), -1 none.
    std::atomic<int> DrainedGeneration{-1};

    bool HasAudio() const { return AudioIndex >= 0; }
    bool HasVideo() const { return VideoIndex >= 0; }
    bool HasSubtitle() const { return SubtitleIndex >= 0; }

    // The picture of the latest seek carried out is on the screen (until
    // then the video clock runs on the old time line).
    bool LatestSeekPictureShown() const { return ShownSeekGeneration >= SeekCount; }
    // The latest seek's picture is not shown yet and is still on its way:
    // the video decodes toward it, with packets to work on. None comes once
    // the video or the file has ended, the video found none, or the video
    // has nothing left to decode while the demuxer waits for room.
    bool SeekPictureComing() const;
    // Every picture of Generation's time line has been shown: the decoder
    // gave its last one and none waits in the queue (or the video ended).
    bool AllPicturesShown(int generation);
    // Wakes every thread that waits on the playback (the close).
    void NotifyAll();
};

// Multiplies an atomic factor without losing a concurrent update.
void ScaleSkipFrames(std::atomic<float>& value, float factor, float lowest);

// Wall clock in seconds (av_gettime / 1,000,000).
double NowSeconds();

}  // namespace tessaro
