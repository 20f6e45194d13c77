// The player panel's pieces on a display scaled to 200 % (QT_SCALE_FACTOR=2):
// the seek bar's picture is made at the slider's device pixels, and the
// panel hands the player its size in device pixels.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>

#include "forms/controls/PlayBar.h"
#include "platform/ui/PlayerHostPanel.h"
#include "platform/ui/SkinControls.h"
#include "resources/ProgramPictures.h"

namespace tessaro::test {
namespace {

TEST(PlayerScaled, PlayBarPictureIsMadeAtTheSlidersDevicePixels)
{
    TSkinSlider slider("bsSkinSlider2", nullptr);
    ASSERT_DOUBLE_EQ(slider.devicePixelRatioF(), 2.0) << "run with QT_SCALE_FACTOR=2";
    QLabel* bar = AddPlayBar(&slider);
    const QImage picture = ProgramPicture("player/PLAY_BAR");
    const QPixmap pixmap = bar->pixmap();
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixmap.width(), picture.width() * 2);
    EXPECT_EQ(pixmap.height(), picture.height() * 2);
    // In points it keeps the picture's size.
    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), picture.size());
}

TEST(PlayerScaled, HostPanelReportsItsSizeInDevicePixels)
{
    TPlayerHostPanel panel;
    int width = 0, height = 0;
    panel.OnSurfaceResized = [&](int w, int h) {
        width = w;
        height = h;
    };
    panel.resize(280, 209);
    panel.show();
    EXPECT_EQ(width, 560);
    EXPECT_EQ(height, 418);
}

}  // namespace
}  // namespace tessaro::test
