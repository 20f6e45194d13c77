/*
 * Implements the player panel fixture's helpers: SetUp takes the preferences form from the global
 * Form_Preferences once the main window fixture's own SetUp has run, and the two button checks
 * read enabled states straight off the window's controls.
 */
#include "PlayerPanelFixture.h"

#include "media/player/FFPlayer.h"
#include "platform/core/MainThread.h"

namespace tessaro::test {

void PlayerPanelTest::SetUp()
{
    MainWindowTest::SetUp();
    preferences_ = Form_Preferences;
}

void PlayerPanelTest::Preview(const std::string& clip) { PreviewFile = MediaPath(clip); }

bool PlayerPanelTest::WaitFor(const std::function<bool()>& done, int timeout_ms)
{
    return WaitPumping(done, 5, timeout_ms);
}

std::string PlayerPanelTest::Position() const { return form->Label8->text().toStdString(); }

bool PlayerPanelTest::ButtonsStopped() const
{
    const TForm1& w = *form;
    // Stopped means play is the only enabled control, with the seek slider among the disabled
    // ones; ButtonsPlaying is its exact opposite.
    return w.ZofButton_play->isEnabled() && !w.ZofButton_pause->isEnabled() &&
           !w.ZofButton_stop->isEnabled() && !w.ZofButton_shot->isEnabled() && !w.bsSkinSlider2->isEnabled();
}

bool PlayerPanelTest::ButtonsPlaying() const
{
    const TForm1& w = *form;
    return !w.ZofButton_play->isEnabled() && w.ZofButton_pause->isEnabled() && w.ZofButton_stop->isEnabled() &&
           w.ZofButton_shot->isEnabled() && w.bsSkinSlider2->isEnabled();
}

}  // namespace tessaro::test
