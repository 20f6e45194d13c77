// What a playback's threads use of the player that runs them. The player is
// the one implementation; the threads see nothing else of it, so the
// component's public header stays the host's.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/loader/FFmpegApi.h"
#include "engine/logger/LogLevel.h"
#include "platform/core/SyncObjects.h"

namespace tessaro {

struct TPlaybackState;
class TVideoDisplay;

// The playback settings that are fixed in this program.
struct TPlayerSettings {
    int WantedStreamIndex[AVMEDIA_TYPE_NB] = {-1, -1, -1, -1, -1};
    bool AudioIsMaster = true;
    bool FrameDrop = true;
    bool GenerateMissingPts = false;
    int DecoderDebug = 0;
    int WorkaroundBugs = 1;
    int LowResolution = 0;
    int IdctAlgorithm = FF_IDCT_AUTO;
    bool Fast = false;
    AVDiscard SkipFrame = AVDISCARD_DEFAULT;
    AVDiscard SkipIdct = AVDISCARD_DEFAULT;
    AVDiscard SkipLoopFilter = AVDISCARD_DEFAULT;
    int ErrorRecognition = AV_EF_CAREFUL;
    int ErrorConcealment = 3;
    int DecoderReorderPts = -1;
    int WaveformRefresh_ms = 20;
};

// The host's choices as they stand when a thread reads them.
struct TPlaybackRequest {
    bool DisableAudio = false;
    bool DisableVideo = false;
    bool DisableDisplay = false;
    int FrameWidth = 0, FrameHeight = 0;
    uintptr_t ScreenHandle = 0;
    std::string VideoFilters;
};

class TPlaybackHost {
public:
    TPlaybackHost(const TPlaybackHost&) = delete;
    TPlaybackHost& operator=(const TPlaybackHost&) = delete;

    virtual const TPlayerSettings& Settings() const = 0;
    virtual TPlaybackRequest Request() const = 0;
    // Read by the audio callback and the play thread while playing.
    virtual bool Muted() const = 0;
    virtual int Volume() const = 0;
    virtual float AspectRatio() const = 0;
    // The area to show pictures in; 0 x 0 means the host window's size.
    virtual void ScreenSize(int& width, int& height) const = 0;
    virtual void SetScreenSize(int width, int height) = 0;

    virtual bool IsCurrent(const TPlaybackState* playback) const = 0;
    virtual void ReportError(const std::string& msg, bool keep) = 0;
    virtual void SetLastErrMsg(const std::string& msg) = 0;
    virtual void Log(TLogLevel level, const std::string& msg) = 0;

    // Play thread.
    virtual TVideoDisplay& Display() = 0;
    // Any thread: pushes one of the player's own SDL events (false when SDL is not running).
    virtual bool PushPlayerEvent(int which) = 0;
    // Posts a position report (or the end) for the host.
    virtual void UpdatePosition(TPlaybackState& playback) = 0;
    // Video thread, for every picture placed in the queue.
    virtual bool DoHook(TPlaybackState& playback, AVFrame* picture, int width, int height, double time) = 0;
    // The picture last shown (play thread writes, CurrentFrame reads).
    virtual void KeepShownPicture(const AVFrame* frame, int width, int height, double pts) = 0;
    virtual bool CopyShownPicture(AVFrame* dest, int& width, int& height, double& pts) = 0;
    // Demuxing thread, when the input closes.
    virtual void DetachProbe() = 0;

    const AVPacket* FlushPacket() const { return &flushPacket_; }

    // Manual-reset events of the playback protocol.
    TEvent SeekDone{true};
    TEvent PictureQueued{true};
    TEvent PlayFinished{true};
    std::atomic<int64_t> LastAudioCallbackTime{0};  // av_gettime of the latest callback

protected:
    TPlaybackHost() = default;
    ~TPlaybackHost() = default;

    AVPacket flushPacket_{};
};

}  // namespace tessaro
