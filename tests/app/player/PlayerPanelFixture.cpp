#include "PlayerPanelFixture.h"

#include "rules/player/PlayerPanelState.h"
#include "media/player/FFPlayer.h"
#include "platform/core/MainThread.h"

namespace tessaro::test {

void PlayerPanelTest::SetUp()
{
    MainWindowTest::SetUp();
    std::filesystem::create_directories(Folder() + "Snapshot");
    preferences_ = std::make_unique<TForm_Preferences>();
    Form_Preferences = preferences_.get();
}

void PlayerPanelTest::TearDown()
{
    // The player stops with the window, before the preferences go.
    form.reset();
    Form_Preferences = nullptr;
    preferences_.reset();
    PreviewDuration = 0;
    Seeking = PausedForSeek = false;
    MainWindowTest::TearDown();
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
