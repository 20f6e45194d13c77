// TFFPlayer plays one media file at a time into a window the host owns (or
// a window of its own), with sound, and reports through its events.
//
// Threads: the operations are called on the main thread. A playback runs a
// demuxing, a video, a subtitle and a refresh thread, SDL's audio callback,
// the play thread (SDL event loop; every SDL window, renderer and texture
// call) and the event thread (delivers OnPosition and OnState). SDL and its
// event queue are the process's: players side by side each take only their
// own events from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "engine/codec/FFmpegPtr.h"
#include "engine/core/FFBaseComponent.h"
#include "engine/logger/LogLevel.h"
#include "media/player/PlaybackHost.h"
#include "media/player/PlayerEvents.h"
#include "media/player/PlayerTypes.h"
#include "media/player/VideoDisplay.h"
#include "media/player/WakeSignal.h"
#include "platform/core/Bitmap.h"
#include "platform/core/SyncObjects.h"

namespace tessaro {

struct TPlaybackState;
class TAVProbe;
class TFrameBitmap;
struct TPictureConverter;

class TCustomPlayer : public TFFBaseComponent, private TPlaybackHost {
public:
    TCustomPlayer();
    // Clears OnPosition, OnState and OnHook, stops (waiting until the event
    // thread has ended) and frees what the player holds.
    ~TCustomPlayer() override;

    bool LoadAVLib(const std::string& path);
    bool AVLibLoaded() const;

    // Stops any playback, starts SDL on the window (0: a window of the
    // player's own) and plays the file. True when playback runs.
    bool Open(const std::string& fileName, uintptr_t screenHandle, bool startPaused);
    void Stop(bool wait);
    void Pause();
    void Resume();
    void Seek(uint8_t flags, int64_t pts);
    // The picture last shown, upright, as a 24-bit bitmap owned by the player (0 x 0
    // without a video stream); PTS in microseconds, -1 without a picture.
    TBitmap* CurrentFrame();
    TBitmap* GetCurrentFrame(int64_t& pts);
    int VideoStreamIndex() const;
    int AudioStreamIndex() const;
    bool Paused() const;

    float AspectRatio() const override { return aspectRatio_; }
    void SetAspectRatio(float value);
    // The Version property.
    std::string GetVersion() const { return "2.2"; }

    // The host window's size changed, or it needs painting: forwarded to
    // the play thread as SDL window events (SDL does not watch a foreign window).
    void HostWindowResized(int width, int height);
    void HostWindowExposed();
    // Whether a playback is open (the host paints its panel otherwise).
    bool Playing() const;

    // Published properties. Assign the handlers while nothing plays.
    TAudioDriver AudioDriver = adDefault;
    std::atomic<int> AudioVolume{MaxAudioVolume};  // read by the audio callback
    bool DisableAudio = false;
    bool DisableVideo = false;
    bool DisableDisplay = false;
    std::atomic<bool> Mute{false};  // read by the audio callback
    int FrameWidth = 0, FrameHeight = 0;
    std::atomic<bool> Hook{false};
    // Read by the play thread; 0 means the host window's size.
    std::atomic<int> ScreenWidth{0}, ScreenHeight{0};
    bool TriggerEventInMainThread = true;
    TVideoDriver VideoDriver = vdDefault;
    std::string About;
    TFileOpenEvent OnFileOpen;
    TPositionEvent OnPosition;
    TPlayStateEvent OnState;
    THookEvent OnHook;

    // Public state.
    std::string FileName;
    uintptr_t ScreenHandle = 0;
    std::atomic<int64_t> CurrentPosition{-1};
    std::string VideoFilters;
    std::string LastErrMsg() const;

protected:
    // What the destructor does: clears the handlers, stops, waits for every
    // thread and frees the pictures. A second call finds nothing to do.
    void Shutdown();

private:
    friend class TPlayThread;
    friend class TEventThread;
    friend struct TPlayerTestAccess;  // tests drive the playback side directly

    // The playback threads' side.
    const TPlayerSettings& Settings() const override { return settings_; }
    TPlaybackRequest Request() const override;
    bool Muted() const override { return Mute; }
    int Volume() const override { return AudioVolume; }
    void ScreenSize(int& width, int& height) const override;
    void SetScreenSize(int width, int height) override;
    bool IsCurrent(const TPlaybackState* playback) const override;
    void ReportError(const std::string& msg, bool keep) override;
    void SetLastErrMsg(const std::string& msg) override;
    void Log(TLogLevel level, const std::string& msg) override;
    TVideoDisplay& Display() override { return display_; }
    bool PushPlayerEvent(int which) override;
    void UpdatePosition(TPlaybackState& playback) override;
    bool DoHook(TPlaybackState& playback, AVFrame* picture, int width, int height, double time) override;
    void KeepShownPicture(const AVFrame* frame, int width, int height, double pts) override;
    bool CopyShownPicture(AVFrame* dest, int& width, int& height, double& pts) override;
    void DetachProbe() override;

    // The current playback, held so that it stays alive while it is used.
    std::shared_ptr<TPlaybackState> CurrentPlayback() const;
    // Play thread.
    void EventLoop();
    bool PushQuitEvent();
    bool PushRelayoutEvent();
    // Any thread: one of the player's own SDL events, with two numbers.
    bool PushOwnEvent(int which, int data1, int data2);
    // Play thread: moves the player's events out of SDL's queue (drops
    // them without Into).
    void TakeOwnEvents(std::deque<SDL_Event>* into);
    // The player's end: its SDL event numbers go back for another player.
    void ReleaseEventRange();
    int PlayerEventType(int which) const { return firstEventType_ + which; }
    // Ends the playback from any thread (the forced path never touches SDL).
    void Close(bool onPlayThread);

    void SetState(TPlayState state);
    void PostEvent(const TPlayerEvent& event);
    bool PopEvent(TPlayerEvent& event);
    // Event thread.
    void DeliverEvent(const TPlayerEvent& event);
    // Call OnPosition / OnState with the delivery record (main thread when
    // TriggerEventInMainThread, else the event thread).
    void DoPosition();
    void DoState();
    void WaitForEvent() { ring_.WaitFor(); }
    void ClearShownPicture();

    void InitSettings();
    void ResetState();
    void DoFileOpen(TPlaybackState& playback);
    bool InitSDLWindow(uintptr_t handle);
    void WaitForStop();
    void WaitForThreads(bool includeEventThread);
    void TearDownSDL();
    // Ends what InitSDLWindow started (the player's end, another driver).
    void QuitSDL();
    bool LockSession(int timeout_ms);
    void UnlockSession();

    TPlayerSettings settings_;
    std::atomic<float> aspectRatio_{0};  // read by the play thread

    mutable std::mutex playbackLock_;  // guards playback_ (the pointer only)
    std::shared_ptr<TPlaybackState> playback_;
    // The playback lock: held by the play thread while it handles one event
    // and by WaitForStop's forced close.
    std::mutex sessionLock_;

    mutable std::mutex errorLock_;  // guards lastErrMsg_
    std::string lastErrMsg_;

    TPlayerEventRing ring_;
    TPlayerEvent delivery_;  // event thread writes; main thread reads inside the delivery
    std::atomic<int64_t> lastReportedPosition_{AV_NOPTS_VALUE};
    std::atomic<TPlayState> state_{psStop};
    std::mutex handlerLock_;  // guards the handlers while Destroy clears them

    // SDL runs from Open until the play thread tears it down; pushes from
    // other threads check this under sdlLock_.
    std::mutex sdlLock_;
    bool sdlRunning_ = false;
    // The first of the player's own SDL event numbers, from its first Open
    // to its end; written under sdlLock_ while no play thread runs.
    int firstEventType_ = 0;
    // Main thread: SDL's subsystems this player started, with the drivers chosen then.
    bool sdlStarted_ = false, sdlAudioStarted_ = false;
    std::string sdlAudioDriver_, sdlVideoDriver_;
    // Wakes the play thread when an event was pushed.
    TWakeSignal playWake_;
    TVideoDisplay display_;  // play thread

    std::unique_ptr<TPlayThread> playThread_;
    std::unique_ptr<TEventThread> eventThread_;
    TEvent eventThreadFinished_{true};
    bool busy_ = false;                   // main thread: Open under way
    std::atomic<bool> delivering_{false};  // a handler runs on the main thread

    std::unique_ptr<TAVProbe, void (*)(TAVProbe*)> probe_;
    std::unique_ptr<TPictureConverter> currentFrame_;  // main thread
    std::unique_ptr<TFrameBitmap> hookFrame_;          // video thread; reset by Open

    std::mutex shownLock_;  // guards shown_*
    AVFramePtr shownFrame_;
    int shownWidth_ = 0, shownHeight_ = 0;
    double shownPts_ = 0;
};

class TFFPlayer : public TCustomPlayer {
public:
    TFFPlayer() = default;
    // The playback threads call the player through its virtual host: they end
    // here, before the destruction of the base changes what those calls reach.
    ~TFFPlayer() override { Shutdown(); }
};

}  // namespace tessaro
