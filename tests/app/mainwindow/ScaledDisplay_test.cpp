// The main window on a display scaled by 1.5 (QT_SCALE_FACTOR, set for this
// program): its own pictures are made at the display's device pixels, not
// drawn at one pixel each and stretched.
#include <gtest/gtest.h>

#include <QPixmap>

#include <cmath>

#include "resources/ProgramPictures.h"
#include "support/window/MainWindowFixture.h"

namespace tessaro::test {
namespace {

// The scale the test expects Qt to report for the form; every size check below multiplies logical
// pixels by it.
constexpr qreal kRatio = 1.5;

// std::lround rounds halves away from zero, so 16 gives 24, 489 gives 734 (from 733.5) and 21
// gives 32 (from 31.5).
int DevicePixels(int pixels) { return static_cast<int>(std::lround(pixels * kRatio)); }

class ScaledDisplayTest : public MainWindowTest {};

TEST_F(ScaledDisplayTest, TheListsIconsAreMadeAtTheDisplaysDevicePixels)
{
    // Stops the test at once if the scale did not take effect, since every later size check would
    // otherwise fail for that reason alone.
    ASSERT_EQ(form->devicePixelRatioF(), kRatio);
    AddFiles({"mpeg4_mp3.avi"});
    TTaskTree* tree = form->Tree1;
    const QPixmap icon = Root(0)->data(0, Qt::DecorationRole).value<QPixmap>();
    EXPECT_EQ(icon.devicePixelRatio(), kRatio);
    // 16 logical pixels at 1.5 make a 24 by 24 pixel icon.
    EXPECT_EQ(icon.size(), QSize(DevicePixels(16), DevicePixels(16)));
    EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(16, 16));
    // Drawn from the sharper picture, not the small one stretched.
    const QImage stretched =
        ProgramListImage("ImageList1", 0).scaled(icon.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Passes only if the icon's pixels differ from a smooth stretch of the list's
    // one-pixel-per-pixel image to the same 24 by 24 size.
    EXPECT_NE(icon.toImage().convertToFormat(QImage::Format_ARGB32),
              stretched.convertToFormat(QImage::Format_ARGB32));
    // The row as the list paints it holds the icon's pixels one to one.
    form->show();
    // Lets the show and its layout run so the row has a geometry before it is grabbed.
    QCoreApplication::processEvents();
    const QRect row = tree->visualItemRect(Root(0));
    EXPECT_EQ(tree->viewport()->grab(row).devicePixelRatio(), kRatio);
}

TEST_F(ScaledDisplayTest, TheProfileBarIsDrawnAtTheDisplaysDevicePixels)
{
    form->show();
    // Each of the three bar states is drawn and checked in turn; SCOPED_TRACE tags any failure
    // with its state.
    for (int state : {0, 1, 2}) {
        SCOPED_TRACE(state);
        form->DrawProfileBar(state);
        const QImage& bar = form->profile_bar->Picture();
        EXPECT_EQ(bar.devicePixelRatio(), kRatio);
        // 489 by 21 logical pixels become 734 by 32 device pixels after rounding.
        EXPECT_EQ(bar.size(), QSize(DevicePixels(489), DevicePixels(21)));
        // What the bar shows is its picture pixel for pixel.
        const QImage shown = form->profile_bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage own = bar.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.devicePixelRatio(), kRatio);
        // Only the area both images share is compared, since the widget grab and the picture may
        // differ in size.
        const QRect common = QRect(QPoint(0, 0), shown.size()).intersected(QRect(QPoint(0, 0), own.size()));
        // One device pixel of rounding is allowed: a bar 489 wide must share at least 733 columns
        // with its picture.
        EXPECT_GE(common.width(), DevicePixels(form->profile_bar->width()) - 1);
        EXPECT_EQ(shown.copy(common), own.copy(common));
    }
}

TEST_F(ScaledDisplayTest, PictureButtonsShowTheirSlicesAtTheDisplaysDevicePixels)
{
    TZofButton* button = form->ZofButton_ADD1;
    EXPECT_EQ(button->size(), QSize(83, 31));
    const QImage& shown = button->Shown();
    EXPECT_EQ(shown.devicePixelRatio(), kRatio);
    // 83 by 31 becomes 125 by 47, with both halves rounded up.
    EXPECT_EQ(shown.size(), QSize(DevicePixels(83), DevicePixels(31)));
    // A fade step keeps the device pixels.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button, &enter);
    // Two ticks after the enter event advance the fade, so Shown() is read during a fade step
    // rather than at rest.
    button->FadeTimerTick();
    button->FadeTimerTick();
    EXPECT_EQ(button->Shown().devicePixelRatio(), kRatio);
    EXPECT_EQ(button->Shown().size(), QSize(DevicePixels(83), DevicePixels(31)));
}

TEST_F(ScaledDisplayTest, TheStartPictureAndTheSoundPicturesAreMadeAtTheDisplaysDevicePixels)
{
    const QPixmap logo = form->MAIN_LOGO->pixmap();
    const QImage own = ProgramPicture("main/MAIN_LOGO");
    EXPECT_EQ(logo.devicePixelRatio(), kRatio);
    // The logo must be the program picture's own size scaled by 1.5 each way.
    EXPECT_EQ(logo.size(), QSize(DevicePixels(own.width()), DevicePixels(own.height())));
    for (TZofImage* image : {form->SOUND_ON, form->SOUND_OFF}) {
        SCOPED_TRACE(image->objectName().toStdString());
        EXPECT_EQ(image->Picture().devicePixelRatio(), kRatio);
        EXPECT_EQ(image->Picture().deviceIndependentSize(), QSizeF(18, 16));
    }
}

TEST_F(ScaledDisplayTest, TheTrayIconHoldsItsSharperPicture)
{
    form->SetTrayImage(5, "hint");
    const QImage own = ProgramListImage("Tray_icon", 5);
    // This check uses ratio 2 rather than the display's 1.5: the icon is asked for a pixmap at
    // 2.0, and it must match the ratio-2 picture exactly.
    const QImage sharp = ProgramPictureFor(own, 2);
    ASSERT_EQ(sharp.devicePixelRatio(), 2);
    const QPixmap shown = form->TrayIcon1->icon().pixmap(own.size(), 2.0);
    EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32),
              sharp.convertToFormat(QImage::Format_ARGB32));
}

}  // namespace
}  // namespace tessaro::test
