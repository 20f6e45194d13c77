/*
 * Runs the player's main-thread operations and answers the playback threads through its host side.
 * Open stops any earlier playback and waits for its threads, starts SDL on the window, has
 * OpenPlayback open the file, publishes the playback under playbackLock_, reports OnFileOpen, then
 * starts the event and play threads. Stop pushes a quit event and waits, forcing Close when the
 * playback does not end. Each caller takes a shared_ptr copy from CurrentPlayback, so the playback
 * outlives a concurrent Close. The last shown picture is kept by reference under shownLock_, and
 * handlers are copied out under handlerLock_ before each call so that Shutdown can clear them.
 */
#include "media/player/FFPlayer.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/codec/PictureConverter.h"
#include "engine/core/SeekFlags.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "media/player/Demuxer.h"
#include "media/player/FrameBitmap.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlaybackSync.h"
#include "media/player/PlayerEventLoop.h"
#include "media/player/PlayerProbe.h"
#include "platform/core/Format.h"
#include "platform/core/MainThread.h"

namespace tessaro {

TCustomPlayer::TCustomPlayer()
    : probe_(CreatePlayerProbe(), FreePlayerProbe),
      currentFrame_(std::make_unique<TPictureConverter>()),
      hookFrame_(std::make_unique<TFrameBitmap>())
{
    InitFlushPacket(flushPacket_);
    InitSettings();
}

TCustomPlayer::~TCustomPlayer() { Shutdown(); }

// Handlers are cleared first, so any later delivery copies a null handler and skips the call. The
// method can run twice: with no playback, Stop returns at once and WaitForThreads finds no thread
// objects.
void TCustomPlayer::Shutdown()
{
    {
        std::lock_guard lock(handlerLock_);
        OnPosition = nullptr;
        OnState = nullptr;
        OnHook = nullptr;
    }
    Stop(true);
    WaitForThreads(true);
    ReleaseEventRange();
    QuitSDL();
    ClearShownPicture();
    if (currentFrame_)
        ResetPictureConverter(*currentFrame_);
}

void TCustomPlayer::InitSettings()
{
    settings_ = TPlayerSettings{};
    VideoFilters.clear();
    FileName.clear();
    ResetState();
}

void TCustomPlayer::ResetState()
{
    // Back to "no playback": no position has been reported, CurrentPosition is -1, and SeekDone is
    // left signalled.
    lastReportedPosition_ = AV_NOPTS_VALUE;
    CurrentPosition = -1;
    SeekDone.SetEvent();
}

bool TCustomPlayer::LoadAVLib(const std::string& path)
{
    // The loader is shared, so the path is set before LoadSet. On failure its message becomes this
    // player's LastErrMsg.
    FFmpegLoader().SetLibraryPath(path);
    if (!FFmpegLoader().LoadSet(PlayerLibraries)) {
        SetLastErrMsg(FFmpegLoader().LastErrMsg());
        return false;
    }
    return true;
}

bool TCustomPlayer::AVLibLoaded() const { return FFmpegLoader().LoadedSet(PlayerLibraries); }

std::string TCustomPlayer::LastErrMsg() const
{
    std::lock_guard lock(errorLock_);
    return lastErrMsg_;
}

void TCustomPlayer::SetLastErrMsg(const std::string& msg)
{
    std::lock_guard lock(errorLock_);
    lastErrMsg_ = msg;
}

void TCustomPlayer::Log(TLogLevel level, const std::string& msg) { FFLogger()->Log(this, level, msg); }

// Always logs; only with keep does the message also replace LastErrMsg.
void TCustomPlayer::ReportError(const std::string& msg, bool keep)
{
    Log(llError, msg);
    if (keep)
        SetLastErrMsg(msg);
}

std::shared_ptr<TPlaybackState> TCustomPlayer::CurrentPlayback() const
{
    std::lock_guard lock(playbackLock_);
    return playback_;
}

// A null argument never matches, even while playback_ is empty.
bool TCustomPlayer::IsCurrent(const TPlaybackState* playback) const
{
    std::lock_guard lock(playbackLock_);
    return playback_.get() == playback && playback != nullptr;
}

TPlaybackRequest TCustomPlayer::Request() const
{
    // A snapshot of the published properties, taken by value for the playback threads.
    return TPlaybackRequest{DisableAudio, DisableVideo, DisableDisplay, FrameWidth, FrameHeight, ScreenHandle, VideoFilters};
}

void TCustomPlayer::ScreenSize(int& width, int& height) const
{
    width = ScreenWidth;
    height = ScreenHeight;
}

void TCustomPlayer::SetScreenSize(int width, int height)
{
    ScreenWidth = width;
    ScreenHeight = height;
}

bool TCustomPlayer::Playing() const { return CurrentPlayback() != nullptr; }

bool TCustomPlayer::Open(const std::string& fileName, uintptr_t screenHandle, bool startPaused)
{
    // Open and Stop pump messages: an Open from a handler they run, or from a
    // handler of this player's events, would wait for itself.
    if (busy_ || delivering_) {
        ReportError("Open refused: the player is busy.", true);
        return false;
    }
    busy_ = true;
    // Clears busy_ on every return path below, including the failures.
    struct TBusyGuard {
        bool& flag;
        ~TBusyGuard() { flag = false; }
    } guard{busy_};

    if (!AVLibLoaded()) {
        ReportError("libav or libsdl not loaded.", true);
        return false;
    }
    Stop(true);
    // The previous playback's psStop reaches the host before this file's OnFileOpen.
    WaitForThreads(true);

    if (!InitSDLWindow(screenHandle)) {
        ReportError(Format("Could not initialize SDL with ScreenHandle(%u): %s", static_cast<uint64_t>(screenHandle),
                           ff::SDL_GetError()),
                    true);
        return false;
    }
    // Without a display there is no video to decode either.
    if (DisableDisplay)
        DisableVideo = true;
    InitFlushPacket(flushPacket_);
    // SDL drops these event types instead of queueing them in the process-wide queue.
    ff::SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    ff::SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    ClearShownPicture();
    hookFrame_->Reset();

    // On failure, ScreenHandle goes back to the window it named before this call.
    const uintptr_t previousHandle = ScreenHandle;
    ScreenHandle = screenHandle;  // the play thread makes the window on it
    std::shared_ptr<TPlaybackState> playback = OpenPlayback(*this, fileName, startPaused);
    if (!playback) {
        ScreenHandle = previousHandle;
        {
            // Pushes from other threads check sdlRunning_ under sdlLock_, so after this they push
            // nothing.
            std::lock_guard lock(sdlLock_);
            sdlRunning_ = false;
        }
        ResetState();
        return false;
    }
    {
        // Published before OnFileOpen and before the threads start, so CurrentPlayback sees it
        // from then on.
        std::lock_guard lock(playbackLock_);
        playback_ = playback;
    }
    FileName = fileName;
    AttachPlayerProbe(probe_.get(), playback->FormatContext.get());
    if (TriggerEventInMainThread)
        RunInMainThread([this, playback] { DoFileOpen(*playback); });
    else
        DoFileOpen(*playback);

    // Reset before the threads exist, so that a Stop right now waits for them.
    PlayFinished.ResetEvent();
    eventThreadFinished_.ResetEvent();
    eventThread_ = std::make_unique<TEventThread>(*this);
    playThread_ = std::make_unique<TPlayThread>(*this);
    eventThread_->Start();
    playThread_->Start();
    return true;
}

void TCustomPlayer::DoFileOpen(TPlaybackState& playback)
{
    ResetPictureConverter(*currentFrame_);
    TFileOpenEvent handler;
    {
        std::lock_guard lock(handlerLock_);
        handler = OnFileOpen;
    }
    if (!handler)
        return;
    // -1 tells the handler there is no video size.
    int frameWidth = -1, frameHeight = -1;
    if (playback.HasVideo() && playback.VideoWidth > 0) {
        // The upright picture's size.
        const bool sideways = playback.Rotation == 90 || playback.Rotation == 270;
        frameWidth = sideways ? playback.VideoHeight : playback.VideoWidth;
        frameHeight = sideways ? playback.VideoWidth : playback.VideoHeight;
    }
    int64_t duration = playback.IsImage2 ? 0 : playback.Duration;
    // The handler may change the screen size through its references; the new values are written
    // back for the play thread.
    int screenWidth = ScreenWidth, screenHeight = ScreenHeight;
    handler(this, duration, frameWidth, frameHeight, screenWidth, screenHeight);
    ScreenWidth = screenWidth;
    ScreenHeight = screenHeight;
    // A host window's own size is taken when the play thread attaches to it.
}

void TCustomPlayer::Stop(bool wait)
{
    std::shared_ptr<TPlaybackState> playback = CurrentPlayback();
    if (!playback)
        return;
    // A paused playback is resumed before the quit event is pushed.
    if (playback->Paused)
        TogglePause(*this, *playback);
    PushQuitEvent();
    if (wait) {
        WaitForStop();
        // From inside a delivered event the event thread is waiting for us.
        WaitForThreads(!delivering_);
    }
}

// Returns true with sessionLock_ held, and the caller must call UnlockSession. Tries every 2 ms
// until timeout_ms has passed; with 0 it makes a single try.
bool TCustomPlayer::LockSession(int timeout_ms)
{
    // Polled rather than a timed lock, which the thread sanitizer cannot follow.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!sessionLock_.try_lock()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void TCustomPlayer::UnlockSession() { sessionLock_.unlock(); }

void TCustomPlayer::WaitForStop()
{
    // Counts the rounds that got the session lock; it starts at 1.
    int counter = 1;
    for (;;) {
        if (PlayFinished.WaitFor(100) == TWaitResult::wrSignaled)
            return;
        // Pumping lets main-thread work queued by the playback threads finish, since they may be
        // waiting on it.
        if (IsMainThread()) {
            CheckSynchronize();
            ProcessMessages();
        }
        if (!CurrentPlayback())
            return;
        if (!LockSession(100))
            continue;
        ++counter;
        // Fetched again under the session lock, because the playback may have closed while the
        // lock was awaited.
        std::shared_ptr<TPlaybackState> playback = CurrentPlayback();
        if (!playback) {
            UnlockSession();
            return;
        }
        // Forces the close after about ten locked rounds when a read is stuck in the demuxer, or
        // after twenty in any case. Each round waits up to 100 ms for PlayFinished, plus up to 100
        // ms for the lock.
        if ((counter > 10 && playback->InReadFrame) || counter > 20) {
            Close(false);
            UnlockSession();
            return;
        }
        // Otherwise the quit event is pushed again, in case the play thread missed it.
        PushQuitEvent();
        UnlockSession();
    }
}

void TCustomPlayer::WaitForThreads(bool includeEventThread)
{
    // Pumps while it waits, checking every 100 ms. The event thread is included only on request,
    // because from inside a delivery that thread is waiting for this one.
    WaitPumping(
        [&] { return PlayFinished.IsSet() && (!includeEventThread || eventThreadFinished_.IsSet()); }, 100);
    if (playThread_) {
        // Joins, then drops the thread objects, so the next Open makes new ones.
        playThread_->WaitFor();
        playThread_.reset();
    }
    if (includeEventThread && eventThread_) {
        eventThread_->WaitFor();
        eventThread_.reset();
    }
}

void TCustomPlayer::Close(bool onPlayThread)
{
    std::shared_ptr<TPlaybackState> playback = CurrentPlayback();
    if (playback) {
        // Ends the playback's threads before the pointer is dropped, so no thread is left using a
        // playback the player no longer names.
        ClosePlayback(*playback);
        {
            std::lock_guard lock(playbackLock_);
            playback_.reset();
        }
        ResetState();
    }
    // Only the play thread may touch SDL; from any other thread the quit event hands the teardown
    // to it.
    if (onPlayThread)
        TearDownSDL();
    else
        PushQuitEvent();  // wakes the play thread, which ends SDL
}

void TCustomPlayer::Pause()
{
    std::shared_ptr<TPlaybackState> playback = CurrentPlayback();
    if (!playback || playback->Paused)
        return;
    TogglePause(*this, *playback);
    // The state is reported only if the toggle really paused the playback.
    if (playback->Paused)
        SetState(psPause);
}

void TCustomPlayer::Resume()
{
    std::shared_ptr<TPlaybackState> playback = CurrentPlayback();
    if (!playback || !playback->Paused)
        return;
    TogglePause(*this, *playback);
    if (!playback->Paused)
        SetState(psResume);
}

void TCustomPlayer::Seek(uint8_t flags, int64_t pts)
{
    std::shared_ptr<TPlaybackState> playback = CurrentPlayback();
    if (!playback)
        return;
    const int seekFlags = SeekFlagBits(flags);
    // A byte seek passes the position through without clamping or offset.
    if (seekFlags & AVSEEK_FLAG_BYTE) {
        RequestSeek(*this, *playback, seekFlags, pts, 0);
        return;
    }
    int64_t target = pts;
    // Clamped to the duration, then moved by the start time. Example: Duration 10,000,000,
    // StartTime 500,000 and pts 12,000,000 give a target of 10,500,000.
    if (playback->Duration >= 0 && target > playback->Duration)
        target = playback->Duration;
    target += playback->StartTime;
    RequestSeek(*this, *playback, seekFlags, target, pts <= 0 ? 1 : 0);
}

TBitmap* TCustomPlayer::CurrentFrame()
{
    int64_t pts;
    return GetCurrentFrame(pts);
}

TBitmap* TCustomPlayer::GetCurrentFrame(int64_t& pts)
{
    TPictureConverter& converter = *currentFrame_;
    // Made once and reused; the caller gets a pointer the player keeps owning.
    if (!converter.Bitmap)
        converter.Bitmap = std::make_unique<TBitmap>();
    pts = -1;
    std::shared_ptr<TPlaybackState> playback = CurrentPlayback();
    if (!playback || !playback->HasVideo()) {
        converter.Bitmap->SetSize(0, 0);
        return converter.Bitmap.get();
    }
    converter.Bitmap->SetSize(playback->VideoWidth, playback->VideoHeight);
    // Until a picture has been shown, the bitmap is video-sized and cleared to 0, and pts stays
    // -1.
    converter.Bitmap->Clear(0);
    // The kept picture is taken by reference, so a KeepShownPicture running meanwhile cannot
    // change the buffers being converted.
    AVFramePtr shown(ff::av_frame_alloc());
    int width = 0, height = 0;
    double time = 0;
    if (shown && CopyShownPicture(shown.get(), width, height, time)) {
        // Seconds to stream microseconds. Example: time 2.5 with StartTime 500,000 gives
        // 2,000,000.
        pts = std::llrint(time * 1000000.0) - playback->StartTime;
        if (!PictureToBitmap(converter, PictureOf(shown.get()), shown->format, height, width))
            converter.Bitmap->SetSize(0, 0);
    }
    // Upright, as it shows.
    if (playback->Rotation != 0)
        *converter.Bitmap = TurnedClockwise(*converter.Bitmap, playback->Rotation);
    return converter.Bitmap.get();
}

int TCustomPlayer::VideoStreamIndex() const
{
    std::shared_ptr<TPlaybackState> playback = CurrentPlayback();
    // -1 when nothing is open.
    return playback ? playback->VideoIndex.load() : -1;
}

int TCustomPlayer::AudioStreamIndex() const
{
    std::shared_ptr<TPlaybackState> playback = CurrentPlayback();
    return playback ? playback->AudioIndex.load() : -1;
}

bool TCustomPlayer::Paused() const
{
    std::shared_ptr<TPlaybackState> playback = CurrentPlayback();
    // With no playback the player counts as paused.
    return !playback || playback->Paused;
}

void TCustomPlayer::SetAspectRatio(float value)
{
    aspectRatio_ = value;
    // A relayout event is pushed only while a playback is open; otherwise the value is simply
    // stored.
    if (Playing())
        PushRelayoutEvent();
}

// Returns true only when the handler ran and its drawing was written back into the picture. It
// returns false when Hook is off, no handler is set, a conversion fails, or the handler throws a
// std::exception.
bool TCustomPlayer::DoHook(TPlaybackState& playback, AVFrame* picture, int width, int height, double time)
{
    if (!Hook)
        return false;
    THookEvent handler;
    {
        std::lock_guard lock(handlerLock_);
        handler = OnHook;
    }
    if (!handler)
        return false;
    TFrameBitmap& hook = *hookFrame_;
    // The bitmap takes each picture's size.
    if (!hook.FromPicture(picture->data, picture->linesize, picture->format, width, height)) {
        Log(llError, "Cannot initialize the toRGB conversion context");
        return false;
    }
    int64_t pts = std::llrint(time * 1000000.0) - playback.StartTime;
    // The bitmap is locked only while the handler runs; the catch branch unlocks it as well.
    hook.Bitmap.Lock();
    try {
        handler(this, &hook.Bitmap, pts);
    } catch (const std::exception& e) {
        hook.Bitmap.Unlock();
        Log(llError, std::string("Error occurs OnHook: ") + e.what());
        return false;
    }
    hook.Bitmap.Unlock();
    // The decoder's own picture is not drawn into: a copy takes the drawing.
    if (ff::av_frame_make_writable(picture) < 0 ||
        !hook.ToPicture(picture->data, picture->linesize, picture->format)) {
        Log(llError, "Cannot initialize the fromRGB conversion context");
        return false;
    }
    return true;
}

void TCustomPlayer::KeepShownPicture(const AVFrame* frame, int width, int height, double pts)
{
    std::lock_guard lock(shownLock_);
    // Allocated on first use, and again after ClearShownPicture.
    if (!shownFrame_)
        shownFrame_.reset(ff::av_frame_alloc());
    if (!shownFrame_)
        return;
    // The earlier picture's reference is dropped first. If the new reference then fails, data[0]
    // stays null, so CopyShownPicture returns false.
    ff::av_frame_unref(shownFrame_.get());
    if (ff::av_frame_ref(shownFrame_.get(), frame) < 0)
        return;
    shownWidth_ = width;
    shownHeight_ = height;
    shownPts_ = pts;
}

bool TCustomPlayer::CopyShownPicture(AVFrame* dest, int& width, int& height, double& pts)
{
    std::lock_guard lock(shownLock_);
    // An allocated frame that holds no picture counts as none.
    if (!shownFrame_ || shownFrame_->data[0] == nullptr)
        return false;
    if (ff::av_frame_ref(dest, shownFrame_.get()) < 0)
        return false;
    width = shownWidth_;
    height = shownHeight_;
    pts = shownPts_;
    return true;
}

// Drops the kept picture; the next KeepShownPicture allocates a new frame.
void TCustomPlayer::ClearShownPicture()
{
    std::lock_guard lock(shownLock_);
    shownFrame_.reset();
    shownWidth_ = shownHeight_ = 0;
}

// Called with no format context, the probe is left attached to nothing.
void TCustomPlayer::DetachProbe() { AttachPlayerProbe(probe_.get(), nullptr); }

}  // namespace tessaro
