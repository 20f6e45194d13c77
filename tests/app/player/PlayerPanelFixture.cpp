#include "PlayerPanelFixture.h"

#include <filesystem>

#include "TestMedia.h"
#include "app/player/PlayerPanelState.h"
#include "app/tasks/TaskGlobals.h"
#include "media/player/FFPlayer.h"
#include "platform/core/MainThread.h"
#include "platform/ui/ProgramFolder.h"

namespace tessaro::test {

namespace fs = std::filesystem;

void PlayerPanelTest::SetUp()
{
    folder_ = MakeScratchFolder("player-panel") + "/";
    fs::create_directory_symlink(LibAVPath(), folder_ + "LibAV");
    fs::copy_file(BinPath() + "/format.dat", folder_ + "format.dat");
    fs::create_directory(folder_ + "Snapshot");
    SetProgramFolder(folder_);
    preferences_ = std::make_unique<TForm_Preferences>();
    Form_Preferences = preferences_.get();
    window_ = std::make_unique<TForm1>();
    ASSERT_TRUE(window_->Created());
}

void PlayerPanelTest::TearDown()
{
    window_.reset();
    Form_Preferences = nullptr;
    preferences_.reset();
    PreviewFile.clear();
    PreviewDuration = 0;
    Seeking = PausedForSeek = false;
    SetProgramFolder("");
}

void PlayerPanelTest::Preview(const std::string& clip) { PreviewFile = MediaPath(clip); }

bool PlayerPanelTest::PumpUntil(const std::function<bool()>& done, int timeout_ms)
{
    return WaitPumping(done, 5, timeout_ms);
}

std::string PlayerPanelTest::Position() const { return window_->Label8->text().toStdString(); }

bool PlayerPanelTest::ButtonsStopped() const
{
    const TForm1& w = *window_;
    return w.ZofButton_play->isEnabled() && !w.ZofButton_pause->isEnabled() &&
           !w.ZofButton_stop->isEnabled() && !w.ZofButton_shot->isEnabled() && !w.bsSkinSlider2->isEnabled();
}

bool PlayerPanelTest::ButtonsPlaying() const
{
    const TForm1& w = *window_;
    return !w.ZofButton_play->isEnabled() && w.ZofButton_pause->isEnabled() && w.ZofButton_stop->isEnabled() &&
           w.ZofButton_shot->isEnabled() && w.bsSkinSlider2->isEnabled();
}

}  // namespace tessaro::test
