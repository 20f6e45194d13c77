/*
 * Checks the Qt preview window behind TPreviewer. TQtPreview gives a previewer a factory that
 * builds a TPreviewWindowQt and keeps a raw pointer to it, so tests reach its form while the
 * previewer owns the window. Frames go in through Update with an index and a time in microseconds;
 * the first frame makes the window and later ones reuse it. Mouse events are sent straight to a
 * form, and VisiblePreviewForms counts visible preview forms across every previewer, so tests
 * running several previews see them all.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <memory>
#include <vector>

#include "engine/transcode/Previewer.h"
#include "platform/ui/PreviewWindowQt.h"

namespace tessaro {
namespace {

// A previewer on real Qt windows that remembers the window it made.
struct TQtPreview {
    TPreviewWindowQt* window = nullptr;
    int made = 0;
    // The factory captures this, so a TQtPreview must stay where it was built.
    TPreviewer previewer{[this] {
        auto w = std::make_unique<TPreviewWindowQt>();
        window = w.get();
        ++made;
        return w;
    }};
    // Null until the first frame has made the window.
    TPreviewForm* Form() const { return window ? window->Form() : nullptr; }
};

TBitmap Filled(int width, int height, TColor color)
{
    TBitmap bitmap(width, height);
    bitmap.Clear(color);
    return bitmap;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QPoint global = widget->mapToGlobal(local);
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    // sendEvent delivers at once, so the form's position can be checked right after the call.
    QApplication::sendEvent(widget, &event);
}

// Left press at (10, 10), move by (dx, dy), release.
void Drag(QWidget* widget, int dx, int dy, Qt::MouseButton button = Qt::LeftButton)
{
    // The press names the button both as cause and as held; the move names only the held set; the
    // release clears it.
    SendMouse(widget, QEvent::MouseButtonPress, {10, 10}, button, button);
    SendMouse(widget, QEvent::MouseMove, {10 + dx, 10 + dy}, Qt::NoButton, button);
    SendMouse(widget, QEvent::MouseButtonRelease, {10 + dx, 10 + dy}, button, Qt::NoButton);
}

int VisiblePreviewForms()
{
    int count = 0;
    // topLevelWidgets also lists hidden forms, hence the isVisible test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<TPreviewForm*>(w) && w->isVisible())
            ++count;
    return count;
}

TEST(PreviewWindowQt, FirstFrame_OpensStayOnTopToolWindowOfFrameSizeAtScreenCentre)
{
    TQtPreview preview;
    EXPECT_EQ(preview.Form(), nullptr);
    // 61'500'000 µs is 61.5 s, shown as 00:01:01.500.
    ASSERT_TRUE(preview.previewer.Update(Filled(320, 240, 0x000000FF), 1, 61'500'000));
    TPreviewForm* form = preview.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle().toStdString(), "00:01:01.500");

    QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred on the frame size: on a 1024-wide screen, left is (1024 - 320) / 2 = 352.
    EXPECT_EQ(form->geometry(), QRect(screen.left() + (screen.width() - 320) / 2,
                                      screen.top() + (screen.height() - 240) / 2, 320, 240));

    Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // WindowType_Mask strips the hints, leaving the window type alone.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Closing the preview must not end the application.
    EXPECT_FALSE(form->testAttribute(Qt::WA_QuitOnClose));
}

TEST(PreviewWindowQt, LaterFrames_UpdateCaptionAndPictureWithoutResizing)
{
    TQtPreview preview;
    ASSERT_TRUE(preview.previewer.Update(Filled(320, 240, 0x000000FF), 1, 0));
    QRect first = preview.Form()->geometry();
    // 3'723'004'000 µs is 3723.004 s, so 01:02:03.004; the larger frame keeps the window at
    // 320x240 and is drawn from its top left.
    ASSERT_TRUE(preview.previewer.Update(Filled(640, 480, 0x00FF0000), 2, 3'723'004'000));
    TPreviewForm* form = preview.Form();
    EXPECT_EQ(preview.made, 1);
    EXPECT_EQ(form->geometry(), first);
    EXPECT_EQ(form->windowTitle().toStdString(), "01:02:03.004");
    QImage shown = form->grab().toImage();
    EXPECT_EQ(shown.size(), QSize(320, 240));
    // The low byte of TColor is red and the third byte blue, so 0x00FF0000 shows as blue.
    EXPECT_EQ(shown.pixelColor(319, 239), QColor(0, 0, 255));
}

// An odd width pads every storage row; each pixel must land where it was put.
TEST(PreviewWindowQt, Picture_IsDrawnRightSideUpAtTopLeft)
{
    const int width = 37, height = 21;
    TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, static_cast<TColor>((x * 6) | (y * 12) << 8 | ((x + y) * 4) << 16));
    TQtPreview preview;
    ASSERT_TRUE(preview.previewer.Update(bitmap, 1, 0));
    QImage shown = preview.Form()->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(width, height));
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (shown.pixelColor(x, y) != QColor(x * 6, y * 12, (x + y) * 4) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(wrong, 0);
}

TEST(PreviewWindowQt, UserClose_StopsThePreviewForGood)
{
    TQtPreview preview;
    ASSERT_TRUE(preview.previewer.Update(Filled(320, 240, 0), 1, 0));
    TPreviewForm* form = preview.Form();
    EXPECT_FALSE(preview.window->UserClosed());
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(preview.window->UserClosed());
    EXPECT_FALSE(form->isVisible());

    // After a user close, Update answers false, Closed turns true and no new window is made.
    EXPECT_FALSE(preview.previewer.Update(Filled(320, 240, 0), 2, 100'000));
    EXPECT_TRUE(preview.previewer.Closed());
    EXPECT_FALSE(preview.previewer.Update(Filled(320, 240, 0), 3, 200'000));
    EXPECT_EQ(preview.made, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(VisiblePreviewForms(), 0);

    // Even a frame handed to the window directly shows nothing any more.
    preview.window->ShowFrame(Filled(320, 240, 0), "00:00:09.000");
    EXPECT_FALSE(form->isVisible());
}

TEST(PreviewWindowQt, DraggingThePicture_MovesTheWindowWithTheLeftButtonOnly)
{
    TQtPreview preview;
    ASSERT_TRUE(preview.previewer.Update(Filled(320, 240, 0), 1, 0));
    TPreviewForm* form = preview.Form();
    QPoint start = form->pos();
    // A right-button drag leaves the form where it was.
    Drag(form, 20, 30, Qt::RightButton);
    EXPECT_EQ(form->pos(), start);
    Drag(form, 20, 30);
    EXPECT_EQ(form->pos(), start + QPoint(20, 30));
    // Released: moving the mouse alone does nothing.
    SendMouse(form, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->pos(), start + QPoint(20, 30));
    EXPECT_FALSE(preview.window->UserClosed());
}

// The parameter is the index of the preview closed first.
class TwoPreviews : public ::testing::TestWithParam<int> {};

TEST_P(TwoPreviews, ClosingEitherFirst_LeavesTheOtherWorkingAndDraggable)
{
    TQtPreview previews[2];
    for (auto& preview : previews)
        ASSERT_TRUE(preview.previewer.Update(Filled(160, 120, 0), 1, 0));
    EXPECT_NE(previews[0].Form(), previews[1].Form());
    EXPECT_EQ(VisiblePreviewForms(), 2);

    TQtPreview& closed = previews[GetParam()];
    TQtPreview& open = previews[1 - GetParam()];
    closed.Form()->close();
    EXPECT_FALSE(closed.previewer.Update(Filled(160, 120, 0), 2, 100'000));
    ASSERT_TRUE(open.previewer.Update(Filled(160, 120, 0), 2, 1'500'000));
    EXPECT_TRUE(open.Form()->isVisible());
    EXPECT_EQ(open.Form()->windowTitle().toStdString(), "00:00:01.500");
    EXPECT_EQ(VisiblePreviewForms(), 1);

    // The closed form stays alive with its window, so its position can still be read.
    QPoint closedPos = closed.Form()->pos(), openPos = open.Form()->pos();
    Drag(open.Form(), -15, 25);
    EXPECT_EQ(open.Form()->pos(), openPos + QPoint(-15, 25));
    EXPECT_EQ(closed.Form()->pos(), closedPos);

    open.Form()->close();
    EXPECT_FALSE(open.previewer.Update(Filled(160, 120, 0), 3, 200'000));
    EXPECT_EQ(VisiblePreviewForms(), 0);
}

INSTANTIATE_TEST_SUITE_P(Order, TwoPreviews, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "FirstClosedFirst" : "SecondClosedFirst"; });

TEST(PreviewWindowQt, Factory_MakesQtWindowsAndDestroyingThePreviewerRemovesTheWindow)
{
    // Destroying the window made by the factory directly shows nothing; the previewer's window is
    // removed when the previewer goes out of scope.
    TPreviewWindowFactory factory = MakeQtPreviewWindowFactory();
    ASSERT_TRUE(factory);
    std::unique_ptr<IPreviewWindow> window = factory();
    ASSERT_NE(dynamic_cast<TPreviewWindowQt*>(window.get()), nullptr);
    EXPECT_FALSE(window->UserClosed());
    window.reset();

    {
        TPreviewer previewer(MakeQtPreviewWindowFactory());
        ASSERT_TRUE(previewer.Update(Filled(64, 48, 0), 1, 0));
        EXPECT_EQ(VisiblePreviewForms(), 1);
    }
    // The previewer's destruction has removed its form, bringing the count from 1 to 0.
    EXPECT_EQ(VisiblePreviewForms(), 0);
}

}  // namespace
}  // namespace tessaro
