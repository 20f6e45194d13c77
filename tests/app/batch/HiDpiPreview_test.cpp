// The progress window's preview at a display scale of 200 % (the test runs
// with QT_SCALE_FACTOR=2): the picture is sampled into the box's device
// pixels and drawn at that ratio, not drawn at 1x and enlarged.
#include "support/window/BatchWindowFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

namespace tessaro::test {
namespace {

// One-pixel columns, white and black by turns.
TBitmap Stripes(int width, int height)
{
    TBitmap frame(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame.ScanLine(y);
        for (int x = 0; x < width; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = x % 2 ? 0 : 255;
    }
    return frame;
}

TEST_F(BatchWindowTest, AtTwiceTheScaleThePreviewIsDrawnInTheBoxsDevicePixels)
{
    TForm_Convert& w = *Form_Convert;
    ASSERT_EQ(w.Image_preview->devicePixelRatioF(), 2.0);
    // A frame of the box's device pixels lands one to one.
    const TBitmap frame = Stripes(556, 420);
    w.PaintPreviewBlack();
    w.TakePreviewFrame(frame);
    QCoreApplication::processEvents();
    const QImage& canvas = w.PreviewCanvas();
    EXPECT_EQ(canvas.size(), QSize(556, 420));
    EXPECT_EQ(canvas.devicePixelRatio(), 2.0);
    // What the box shows: the same device pixels, at the box's logical size.
    const QPixmap shown = w.Image_preview->pixmap();
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(278, 210));
    const QImage box = w.Image_preview->grab().toImage();
    ASSERT_EQ(box.size(), QSize(556, 420));
    for (const int y : {0, 209, 419})
        for (int x = 270; x < 280; ++x)
            EXPECT_EQ(qGray(box.pixel(x, y)), x % 2 ? 0 : 255) << x << "," << y;

    // A larger frame keeps its aspect: black above and below, in device pixels.
    TBitmap wide(1920, 1080);
    wide.Clear(0xFFFFFF);
    w.PaintPreviewBlack();
    w.DrawPreviewFitted(wide);
    // 1920 x 1080 into 556 x 420: full width, (420 - 312.75) / 2 = 54 rows above.
    EXPECT_EQ(qGray(canvas.pixel(278, 53)), 0);
    EXPECT_EQ(qGray(canvas.pixel(278, 54)), 255);
    EXPECT_EQ(qGray(canvas.pixel(278, 365)), 255);
    EXPECT_EQ(qGray(canvas.pixel(278, 366)), 0);
}

}  // namespace
}  // namespace tessaro::test
