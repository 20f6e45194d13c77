// The play thread's SDL event loop, and starting and ending SDL.
#include "media/player/PlayerEventLoop.h"

#include <chrono>
#include <string>

#include "media/player/FFPlayer.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlaybackSync.h"
#include "media/player/VideoPath.h"

namespace tessaro {
namespace {

// How long the play thread waits between looks at SDL's queue when nothing
// was pushed.
constexpr int PlayIdleBound_ms = 50;

// SDL keeps registered event numbers for the whole process.
int RegisteredEventBase()
{
    static const int base = static_cast<int>(ff::SDL_RegisterEvents(PlayerSDLEventCount));
    return base;
}

}  // namespace

const char* AudioDriverName(TAudioDriver driver)
{
    switch (driver) {
    case adDirectSound: return "pulseaudio";
    case adWaveOut: return "alsa";
    default: return "";
    }
}

const char* VideoDriverName(TVideoDriver driver)
{
    switch (driver) {
    case vdDirectDraw: return "x11";
    case vdGDI: return "wayland";
    default: return "";
    }
}

bool TCustomPlayer::InitSDLWindow(uintptr_t handle)
{
    // SDL stays started from the first Open to the player's end: starting
    // its video on X11 costs a good part of the first picture's time. The
    // drivers are chosen when it starts; another choice starts it again.
    const std::string audio = AudioDriverName(AudioDriver);
    const std::string video = VideoDriverName(VideoDriver);
    if (sdlStarted_ && (audio != sdlAudioDriver_ || video != sdlVideoDriver_))
        QuitSDL();
    if (!sdlStarted_) {
        ff::SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The default drivers leave the environment (and a tester's choice) alone.
        ff::SDL_SetHint(SDL_HINT_AUDIODRIVER, audio.empty() ? nullptr : audio.c_str());
        ff::SDL_SetHint(SDL_HINT_VIDEODRIVER, video.empty() ? nullptr : video.c_str());
        // Counted, as the completion sound's own start is: neither ends the
        // other. (SDL's timer, which the player does not use, would keep a
        // thread of its own.)
        sdlStarted_ = ff::SDL_Init(SDL_INIT_VIDEO) == 0;
        // Sound is started on its own: where it cannot start (no driver), the
        // player plays without a device rather than not at all.
        sdlAudioStarted_ = sdlStarted_ && ff::SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        sdlAudioDriver_ = audio;
        sdlVideoDriver_ = video;
    }
    bool started = sdlStarted_;
    if (handle != 0) {
        if (const char* name = ff::SDL_GetCurrentAudioDriver())
            ff::av_log(nullptr, AV_LOG_DEBUG, "using audio driver: %s\n", name);
        if (const char* name = ff::SDL_GetCurrentVideoDriver())
            ff::av_log(nullptr, AV_LOG_DEBUG, "using video driver: %s\n", name);
    }
    if (started) {
        // What an earlier playback left in SDL's queue is not this one's.
        ff::SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        int base = RegisteredEventBase();
        std::lock_guard lock(sdlLock_);
        firstEventType_ = base;
        sdlRunning_ = base > 0;
        started = sdlRunning_;
    }
    return started;
}

void TCustomPlayer::QuitSDL()
{
    if (!sdlStarted_)
        return;
    if (sdlAudioStarted_)
        ff::SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ff::SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdlStarted_ = sdlAudioStarted_ = false;
}

void TCustomPlayer::TearDownSDL()
{
    {
        std::lock_guard lock(sdlLock_);
        sdlRunning_ = false;
    }
    // SDL itself stays started for the next playback (QuitSDL ends it).
    display_.Close();
}

bool TCustomPlayer::PushPlayerEvent(int which)
{
    std::lock_guard lock(sdlLock_);
    if (!sdlRunning_)
        return false;
    SDL_Event event{};
    event.type = static_cast<Uint32>(firstEventType_ + which);
    event.user.code = which;
    const bool pushed = ff::SDL_PushEvent(&event) == 1;
    playWake_.Notify();
    return pushed;
}

bool TCustomPlayer::PushQuitEvent() { return PushPlayerEvent(evQuit); }

bool TCustomPlayer::PushRelayoutEvent() { return PushPlayerEvent(evRelayout); }

void TCustomPlayer::HostWindowResized(int width, int height)
{
    std::lock_guard lock(sdlLock_);
    if (!sdlRunning_)
        return;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_RESIZED;
    event.window.data1 = width;
    event.window.data2 = height;
    ff::SDL_PushEvent(&event);
    playWake_.Notify();
}

void TCustomPlayer::HostWindowExposed()
{
    std::lock_guard lock(sdlLock_);
    if (!sdlRunning_)
        return;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_EXPOSED;
    ff::SDL_PushEvent(&event);
    playWake_.Notify();
}

void TCustomPlayer::EventLoop()
{
    // The window is made while the first picture decodes, not after it.
    if (std::shared_ptr<TPlaybackState> playback = CurrentPlayback(); playback && playback->HasVideo()) {
        std::lock_guard session(sessionLock_);
        if (OpenVideoSurface(*playback, false) == 0)
            PrepareDisplay(*playback);
    }
    for (;;) {
        // Read before looking: a push from now on ends the wait below.
        const uint64_t seen = playWake_.Serial();
        SDL_Event event{};
        if (ff::SDL_PollEvent(&event) == 0) {
            // SDL cannot wake a wait of its own on a foreign X11 window (its
            // wake-up goes to the window's owner): every push notifies
            // PlayWake instead. The bound is for the events of the player's
            // own window, which only SDL hears.
            playWake_.WaitForNotice(seen, std::chrono::milliseconds(PlayIdleBound_ms));
            continue;
        }
        std::unique_lock session(sessionLock_);
        std::shared_ptr<TPlaybackState> playback = CurrentPlayback();
        if (!playback) {
            // Closed meanwhile (also by WaitForStop's forced close): SDL ends here.
            TearDownSDL();
            return;
        }
        TPlaybackState& pb = *playback;
        const int own = static_cast<int>(event.type) - firstEventType_;
        if (event.type == SDL_QUIT || own == evQuit) {
            Close(true);
            return;
        }
        if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_RESIZED) {
                int width = event.window.data1, height = event.window.data2;
                if (display_.IsForeign())
                    display_.HostResized(width, height);
                else if (display_.HasWindow())
                    display_.SetMode(0, width, height);
                ScreenWidth = width;
                ScreenHeight = height;
                pb.Width = width;
                pb.Height = height;
                if (pb.Paused)
                    RefreshVideo(pb, false);
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                if (pb.Paused)
                    RefreshVideo(pb, false);
                else
                    DisplayVideo(pb, true);
            }
            continue;
        }
        switch (own) {
        case evAllocPicture:
            OpenVideoSurface(pb, false);
            AllocPicture(pb);
            break;
        case evRefresh:
            RefreshVideo(pb, true);
            pb.RefreshPending = 0;
            pb.RefreshHandled.Notify();
            break;
        case evRelayout:
            OpenVideoSurface(pb, true);
            DisplayVideo(pb, true);
            break;
        default:
            break;
        }
    }
}

}  // namespace tessaro
