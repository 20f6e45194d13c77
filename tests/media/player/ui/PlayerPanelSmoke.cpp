// Plays a clip into the embedded panel of a real Qt window on "xcb" (run
// under xvfb-run) and checks that the panel's pixels change. Exit code 0 on
// success, 1 on failure, 77 when there is no X display to run on.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "ScreenPixels.h"
#include "TestMedia.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "media/player/FFPlayer.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/PlayerHostPanel.h"

namespace {

// Prints the reason to stderr and answers 1, which main returns as the exit code.
int Fail(const char* what)
{
    std::fprintf(stderr, "player panel smoke test: %s\n", what);
    return 1;
}



// Runs main-thread messages and Qt events in 10 ms steps for the whole time, with no early exit.
void PumpFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        tessaro::ProcessMessages();
        QTest::qWait(10);
    }
}

// Runs the event loop until Done answers true; false after Limit_ms. The
// limits are generous: a loaded machine may take seconds.
template <typename F>
bool PumpUntil(F done, int limit_ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        tessaro::ProcessMessages();
        QTest::qWait(10);
        // One round of events always runs before the first check. The limit is checked only after
        // done, so a condition met in the last round still counts.
        if (done())
            return true;
        if (timer.elapsed() > limit_ms)
            return false;
    }
}

// At least a tenth of the pixels must be lit: for 320x240 that is 7680, in integer division.
bool ShowsAPicture(QWidget* surface)
{
    const QImage image = tessaro::test::GrabSurface(surface);
    return tessaro::test::NonBlackPixels(image) >= image.width() * image.height() / 10;
}

}  // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr)
        return 77;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::unsetenv("SDL_VIDEODRIVER");
    tessaro::TApplication app(argc, argv);
    // Qt can end up on another platform anyway, and the test needs a native X window.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return Fail("Qt is not on xcb");

    // The library path is set before LoadSet, which loads from it.
    tessaro::FFmpegLoader().SetLibraryPath(tessaro::test::LibAVPath());
    if (!tessaro::FFmpegLoader().LoadSet(tessaro::PlayerLibraries))
        return Fail("libraries not loaded");

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window owns the panel through its parent, and the test deletes it early on purpose.
    auto* panel = new tessaro::TPlayerHostPanel(&window);
    layout->addWidget(panel);
    window.resize(320, 240);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return Fail("window not exposed");

    // Errors reach the test's output.
    tessaro::FFLogger()->SetTriggerEventInMainThread(false);
    // Prints only messages whose level compares at or below llError.
    tessaro::FFLogger()->OnLog = [](const void*, uint32_t, tessaro::TLogLevel level, const std::string& msg) {
        if (level <= tessaro::llError)
            std::fprintf(stderr, "log: %s\n", msg.c_str());
    };
    tessaro::TFFPlayer player;
    panel->IsPlaying = [&] { return player.Playing(); };
    panel->OnSurfaceResized = [&](int w, int h) { player.HostWindowResized(w, h); };
    panel->OnSurfaceExposed = [&] { player.HostWindowExposed(); };
    // Stopping on close lets the player leave the window before it is destroyed, which the last
    // check relies on.
    panel->OnSurfaceClosing = [&] { player.Stop(true); };

    const uintptr_t handle = panel->PlayerWindowHandle();
    // A zero handle means the panel made no native window.
    if (handle == 0)
        return Fail("no native window on xcb");
    PumpFor(200);
    QImage before = tessaro::test::GrabSurface(panel->Surface());
    if (tessaro::test::NonBlackPixels(before) != 0)
        return Fail("panel not black before playing");

    // The handle makes the player draw into the panel's window.
    if (!player.Open(tessaro::test::MediaPath("mpeg4_mp3.avi"), handle, false))
        return Fail(player.LastErrMsg().c_str());
    auto shownPts = [&] {
        // Starts at -1, the value GetCurrentFrame leaves when no frame has been shown yet.
        int64_t pts = -1;
        player.GetCurrentFrame(pts);
        return pts;
    };
    if (!PumpUntil([&] { return shownPts() >= 0; }, 10000))
        return Fail("no first picture");
    if (!PumpUntil([&] { return ShowsAPicture(panel->Surface()); }, 10000))
        return Fail("no picture in the panel");
    const QImage first = tessaro::test::GrabSurface(panel->Surface());
    if (!PumpUntil([&] { return tessaro::test::GrabSurface(panel->Surface()) != first; }, 10000))
        return Fail("panel pixels did not change while playing");
    if (!PumpUntil([&] { return player.CurrentPosition > 0; }, 10000))
        return Fail("position did not advance");

    // Paused, the picture survives every resize of the window.
    player.Pause();
    for (int i = 0; i < 12; ++i) {
        // Even steps use 400x300 and odd ones 320x240, so every step changes the size.
        window.resize(i % 2 ? 320 : 400, i % 2 ? 240 : 300);
        // Waits for the layout to give the panel the window's new width before looking at its
        // pixels.
        if (!PumpUntil([&] { return panel->Surface()->width() == window.width(); }, 10000))
            return Fail("the panel did not follow the window");
        if (!PumpUntil([&] { return ShowsAPicture(panel->Surface()); }, 5000))
            return Fail("the panel stayed black after a resize while paused");
    }

    // The panel's window going away stops the player first.
    delete panel;
    // Deleting the panel ran OnSurfaceClosing, which should have stopped the player.
    if (player.Playing())
        return Fail("player still playing after the panel went away");
    std::puts("player panel smoke test: passed");
    return 0;
}
