// The main window in a real X window (run under xvfb-run): the player draws
// into Panel1's native window, whose pixels change while it plays; the
// position label advances; mute and volume reach the player; stop paints the
// panel black again. Writes the window's picture to player-panel.png in the
// working folder. Exit code 0 on success, 1 on failure, 77 without a display.
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ScratchProgramFolder.h"
#include "ScreenPixels.h"
#include "TestMedia.h"
#include "app/Form1.h"
#include "rules/tasks/TaskGlobals.h"
#include "forms/Form_Preferences.h"
#include "media/player/FFPlayer.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Skin.h"

namespace {

using namespace tessaro;

// Prints the reason to stderr and yields 1, so each check in Run can return its result directly as
// main's exit code.
int Fail(const std::string& what)
{
    std::fprintf(stderr, "player panel under X: %s\n", what.c_str());
    return 1;
}



bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000)
{
    return WaitPumping(done, 5, timeout_ms);
}

// The checks run in order and each relies on the one before: a native window exists and is black,
// play starts, picture and label move, mute and volume reach the player, then stop clears the
// panel. The first failure returns its code and skips the rest.
int Run(TForm1& window)
{
    TFFPlayer& player = window.Player();
    QWidget* surface = window.Panel1->Surface();
    if (window.Panel1->PlayerWindowHandle() == 0)
        return Fail("no native window for the panel");
    if (tessaro::test::NonBlackPixels(tessaro::test::GrabSurface(surface)) != 0)
        return Fail("panel not black before playing");

    PreviewFile = test::MediaPath("mpeg4_mp3.avi");
    window.ZofButton_playClick(nullptr);
    if (!player.Playing())
        return Fail("not playing: " + player.LastErrMsg());
    // A picture counts as shown once more than a tenth of the surface's pixels are non-black; a
    // 280x210 surface, for example, needs more than 5880.
    const int enough = surface->width() * surface->height() / 10;
    if (!PumpUntil([&] { return tessaro::test::NonBlackPixels(tessaro::test::GrabSurface(surface)) > enough; }))
        return Fail("no picture in the panel");
    const QImage first = tessaro::test::GrabSurface(surface);
    const QString firstPosition = window.Label8->text();
    // The label is compared as a string; its fixed-width hh:mm:ss.mmm form makes string order
    // match time order.
    if (!PumpUntil([&] { return window.Label8->text() > firstPosition && tessaro::test::GrabSurface(surface) != first; }))
        return Fail("panel pixels or position label did not change while playing");
    // Saved only after the picture is known to move, so the file holds a playing frame.
    tessaro::test::GrabSurface(&window).save("player-panel.png");

    // Mute is checked both on the player's field and on SOUND_OFF becoming visible.
    window.SOUND_ONClick(nullptr);
    if (!player.Mute || window.SOUND_OFF->isHidden())
        return Fail("mute did not reach the player");
    window.SOUND_OFFClick(nullptr);
    // Set through the slider, so the check covers the window's handling of the value change rather
    // than a direct write to the player.
    window.SOUND_VOL->setValue(64);
    if (player.Mute || player.AudioVolume != 64)
        return Fail("volume or unmute did not reach the player");

    // Stop's effects arrive through the event loop, so the label reset and the black panel are
    // both waited for rather than checked at once.
    window.ZofButton_stopClick(nullptr);
    if (!PumpUntil([&] { return window.Label8->text() == "00:00:00.000"; }))
        return Fail("stop did not reset the position label");
    if (!PumpUntil([&] { return tessaro::test::NonBlackPixels(tessaro::test::GrabSurface(surface)) == 0; }))
        return Fail("the last picture stayed in the panel after stop");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // 77 is the exit code that automake-style test runners take as skipped.
    if (std::getenv("DISPLAY") == nullptr)
        return 77;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::unsetenv("SDL_VIDEODRIVER");
    // Created only after the environment is set, so Qt picks xcb and SDL the dummy audio driver;
    // SDL_AUDIODRIVER is set only when not already given, since its overwrite flag is 0.
    TApplication app(argc, argv);
    // Any other platform would give no real X pixels, so the run fails instead of checking
    // something else.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return Fail("Qt is not on xcb");
    ApplySkin(app);

    namespace fs = std::filesystem;
    test::TScratchProgramFolder programFolder("player-panel-x");
    const std::string folder = programFolder.Path();
    auto preferences = std::make_unique<TForm_Preferences>();
    // The window reads this global; it points at the form the unique_ptr owns and is cleared only
    // after the window is gone, before that form is freed.
    Form_Preferences = preferences.get();
    int result;
    {
        // The window lives in its own block so it is destroyed before Form_Preferences is reset
        // and the preferences form freed.
        TForm1 window;
        if (!window.Created())
            return Fail("the main window was not created");
        window.show();
        // Grabbing pixels needs a mapped window, so the checks wait until X exposes it.
        if (!QTest::qWaitForWindowExposed(&window))
            return Fail("window not exposed");
        result = Run(window);
    }
    Form_Preferences = nullptr;
    if (result == 0)
        std::puts("player panel under X: passed");
    return result;
}
