// The player's host panel on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWindow>

#include <cstdlib>

#include "platform/ui/Application.h"
#include "platform/ui/PlayerHostPanel.h"

namespace tessaro {
namespace {

int NonBlackPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return count;
}

TEST(PlayerHostPanel, OffXcb_HandsNoWindowAndPaintsBlackWhileNothingPlays)
{
    TPlayerHostPanel panel;
    panel.resize(160, 120);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.PlayerWindowHandle(), 0u);
    QImage image = panel.grab().toImage();
    EXPECT_EQ(image.width(), 160);
    EXPECT_EQ(NonBlackPixels(image), 0);
}

TEST(PlayerHostPanel, ForwardsResizesAndPaintsWhilePlaying)
{
    TPlayerHostPanel panel;
    bool playing = false;
    int width = 0, height = 0, exposed = 0;
    panel.IsPlaying = [&] { return playing; };
    panel.OnSurfaceResized = [&](int w, int h) {
        width = w;
        height = h;
    };
    panel.OnSurfaceExposed = [&] { ++exposed; };
    panel.resize(200, 100);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QApplication::processEvents();
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
    EXPECT_EQ(exposed, 0);

    playing = true;
    panel.Surface()->repaint();
    EXPECT_GE(exposed, 1);
    panel.resize(240, 180);
    QApplication::processEvents();
    EXPECT_EQ(width, 240);
    EXPECT_EQ(height, 180);
}

// The window system repaints the surface from Qt's own copy on an expose,
// over the player's picture: every expose must reach the player, also those
// Qt answers without a paint event (a paused player draws only then).
TEST(PlayerHostPanel, EveryExposeOfTheSurfaceReachesTheHostWhilePlaying)
{
    TPlayerHostPanel panel;
    int exposed = 0;
    panel.IsPlaying = [] { return true; };
    panel.OnSurfaceExposed = [&] { ++exposed; };
    panel.resize(200, 100);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.PlayerWindowHandle();
    QApplication::processEvents();
    QWindow* window = panel.Surface()->windowHandle();
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 5; ++i) {
        const int before = exposed;
        QExposeEvent expose(QRegion(0, 0, 200, 100));
        QApplication::sendEvent(window, &expose);
        QApplication::processEvents();
        EXPECT_GT(exposed, before) << "expose " << i;
    }
}

TEST(PlayerHostPanel, TellsTheHostOnceBeforeItGoesAway)
{
    int closing = 0;
    {
        TPlayerHostPanel panel;
        panel.OnSurfaceClosing = [&] { ++closing; };
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    EXPECT_EQ(closing, 1);
}

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv)
{
    // Discovery runs without the tests' environment; no test needs a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    tessaro::TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
