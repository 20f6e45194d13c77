// The play thread's SDL event loop, and starting and ending SDL.
#include "media/player/PlayerEventLoop.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "media/player/FFPlayer.h"
#include "media/player/PlaybackState.h"
#include "media/player/PlaybackSync.h"
#include "media/player/VideoPath.h"

namespace tessaro {
namespace {

// How long the play thread waits between looks at SDL's queue when nothing
// was pushed.
constexpr int PlayIdleBound_ms = 50;

// SDL never takes registered event numbers back: the range of a player that
// ended goes to the next player that starts.
std::mutex g_eventRangeLock;
std::vector<int> g_freeEventRanges;  // guarded by g_eventRangeLock

// The first number of a range of the player's own; -1 when SDL has none left.
int AcquireEventRange()
{
    {
        std::lock_guard lock(g_eventRangeLock);
        if (!g_freeEventRanges.empty()) {
            const int base = g_freeEventRanges.back();
            g_freeEventRanges.pop_back();
            return base;
        }
    }
    const Uint32 base = ff::SDL_RegisterEvents(PlayerSDLEventCount);
    return base == static_cast<Uint32>(-1) ? -1 : static_cast<int>(base);
}

void ReleaseEventRange(int base)
{
    std::lock_guard lock(g_eventRangeLock);
    g_freeEventRanges.push_back(base);
}

// What one play thread takes out of SDL's queue: its player's own events,
// its window's, and what no player reads (SDL's quit, keys, devices ...),
// which the loop passes over. Another player's events and its window's stay
// for it. Without Into the events are dropped.
struct TOwnEvents {
    int First = 0;
    Uint32 Window = 0;
    std::deque<SDL_Event>* Into = nullptr;
};

int SDLCALL TakeOwnEvent(void* userdata, SDL_Event* event)
{
    // Runs with SDL's queue locked: no SDL call in here.
    const TOwnEvents& own = *static_cast<const TOwnEvents*>(userdata);
    const int type = static_cast<int>(event->type);
    bool taken;
    if (type >= SDL_USEREVENT)
        taken = type >= own.First && type < own.First + PlayerSDLEventCount;
    else if (type == SDL_WINDOWEVENT)
        taken = own.Window != 0 && event->window.windowID == own.Window;
    else
        taken = true;
    if (!taken)
        return 1;
    if (own.Into != nullptr)
        own.Into->push_back(*event);
    return 0;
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
        std::lock_guard lock(sdlLock_);
        if (firstEventType_ <= 0)
            firstEventType_ = AcquireEventRange();
        // What an earlier playback of this player left in SDL's queue is not
        // this one's; the other players' events stay theirs.
        if (firstEventType_ > 0)
            ff::SDL_FlushEvents(firstEventType_, firstEventType_ + PlayerSDLEventCount - 1);
        sdlRunning_ = firstEventType_ > 0;
        started = sdlRunning_;
    }
    return started;
}

void TCustomPlayer::ReleaseEventRange()
{
    std::lock_guard lock(sdlLock_);
    if (firstEventType_ <= 0)
        return;
    ff::SDL_FlushEvents(firstEventType_, firstEventType_ + PlayerSDLEventCount - 1);
    tessaro::ReleaseEventRange(firstEventType_);
    firstEventType_ = 0;
}

void TCustomPlayer::TakeOwnEvents(std::deque<SDL_Event>* into)
{
    TOwnEvents own;
    own.First = firstEventType_;
    own.Window = display_.HasWindow() ? ff::SDL_GetWindowID(display_.Window()) : 0;
    own.Into = into;
    // The events of the player's own window come in here (SDL's queue is filled on this thread).
    ff::SDL_PumpEvents();
    ff::SDL_FilterEvents(TakeOwnEvent, &own);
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
    // SDL itself stays started for the next playback (QuitSDL ends it). The
    // events still queued for the window go with it: no later window has
    // its number.
    display_.Close();
    TakeOwnEvents(nullptr);
}

bool TCustomPlayer::PushOwnEvent(int which, int data1, int data2)
{
    std::lock_guard lock(sdlLock_);
    if (!sdlRunning_)
        return false;
    SDL_Event event{};
    event.type = static_cast<Uint32>(firstEventType_ + which);
    event.user.code = which;
    event.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(data1));
    event.user.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(data2));
    const bool pushed = ff::SDL_PushEvent(&event) == 1;
    playWake_.Notify();
    return pushed;
}

bool TCustomPlayer::PushPlayerEvent(int which) { return PushOwnEvent(which, 0, 0); }

bool TCustomPlayer::PushQuitEvent() { return PushPlayerEvent(evQuit); }

bool TCustomPlayer::PushRelayoutEvent() { return PushPlayerEvent(evRelayout); }

// SDL tells nothing of a window it did not make: the host forwards them as
// events of this player's own.
void TCustomPlayer::HostWindowResized(int width, int height) { PushOwnEvent(evHostResized, width, height); }

void TCustomPlayer::HostWindowExposed() { PushPlayerEvent(evHostExposed); }

void TCustomPlayer::EventLoop()
{
    // The window is made while the first picture decodes, not after it.
    if (std::shared_ptr<TPlaybackState> playback = CurrentPlayback(); playback && playback->HasVideo()) {
        std::lock_guard session(sessionLock_);
        if (OpenVideoSurface(*playback, false) == 0)
            PrepareDisplay(*playback);
    }
    // The events taken out of SDL's queue and not handled yet, in their order.
    std::deque<SDL_Event> taken;
    for (;;) {
        // Read before looking: a push from now on ends the wait below.
        const uint64_t seen = playWake_.Serial();
        if (taken.empty())
            TakeOwnEvents(&taken);
        if (taken.empty()) {
            // SDL cannot wake a wait of its own on a foreign X11 window (its
            // wake-up goes to the window's owner): every push notifies
            // PlayWake instead. The bound is for the events of the player's
            // own window, which only SDL hears.
            playWake_.WaitForNotice(seen, std::chrono::milliseconds(PlayIdleBound_ms));
            continue;
        }
        const SDL_Event event = taken.front();
        taken.pop_front();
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
        auto resized = [&](int width, int height) {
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
        };
        auto exposed = [&] {
            if (pb.Paused)
                RefreshVideo(pb, false);
            else
                DisplayVideo(pb, true);
        };
        if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_RESIZED)
                resized(event.window.data1, event.window.data2);
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
                exposed();
            continue;
        }
        switch (own) {
        case evHostResized:
            resized(static_cast<int>(reinterpret_cast<intptr_t>(event.user.data1)),
                    static_cast<int>(reinterpret_cast<intptr_t>(event.user.data2)));
            break;
        case evHostExposed:
            exposed();
            break;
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
