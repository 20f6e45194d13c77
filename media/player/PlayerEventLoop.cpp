// The play thread's SDL event loop, and starting and ending SDL.
#include "media/player/PlayerEventLoop.h"

#include "media/player/FFPlayer.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlaybackSync.h"
#include "media/player/VideoPath.h"

namespace tessaro {
namespace {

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
    ff::SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The default drivers leave the environment (and a tester's choice) alone.
    const char* audio = AudioDriverName(AudioDriver);
    const char* video = VideoDriverName(VideoDriver);
    ff::SDL_SetHint(SDL_HINT_AUDIODRIVER, *audio ? audio : nullptr);
    ff::SDL_SetHint(SDL_HINT_VIDEODRIVER, *video ? video : nullptr);
    // Sound is started on its own: where it cannot start (no driver), the
    // player plays without a device rather than not at all.
    bool started = ff::SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) == 0;
    if (started)
        ff::SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (handle != 0) {
        if (const char* name = ff::SDL_GetCurrentAudioDriver())
            ff::av_log(nullptr, AV_LOG_DEBUG, "using audio driver: %s\n", name);
        if (const char* name = ff::SDL_GetCurrentVideoDriver())
            ff::av_log(nullptr, AV_LOG_DEBUG, "using video driver: %s\n", name);
    }
    if (started) {
        int base = RegisteredEventBase();
        std::lock_guard lock(sdlLock_);
        firstEventType_ = base;
        sdlRunning_ = base > 0;
        started = sdlRunning_;
    }
    return started;
}

void TCustomPlayer::TearDownSDL()
{
    {
        std::lock_guard lock(sdlLock_);
        sdlRunning_ = false;
    }
    display_.Close();
    ff::SDL_Quit();
}

bool TCustomPlayer::PushPlayerEvent(int which)
{
    std::lock_guard lock(sdlLock_);
    if (!sdlRunning_)
        return false;
    SDL_Event event{};
    event.type = static_cast<Uint32>(firstEventType_ + which);
    event.user.code = which;
    return ff::SDL_PushEvent(&event) == 1;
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
}

void TCustomPlayer::EventLoop()
{
    for (;;) {
        SDL_Event event{};
        // On a foreign X11 window SDL cannot wake a blocked wait when another
        // thread pushes an event (its wake-up goes to the window's owner), so
        // the wait is bounded.
        if (ff::SDL_WaitEventTimeout(&event, 10) == 0)
            continue;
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
