#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <tuple>
#include <vector>

#include "platform/ui/PictureView.h"

namespace tessaro {
namespace {

void Mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Drag(QWidget* w, QPointF from, QPointF to)
{
    Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

TEST(PictureViewTest, CentresAndScalesWithNearestNeighbourOnBlack)
{
    TPictureView view("Image32", nullptr);
    view.resize(280, 209);
    // Four columns, two rows: the view shows it 280 x 140, centred.
    TBitmap& b = view.Bitmap();
    b.SetSize(4, 2);
    const TColor colours[2][4] = {{0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}, {0x808080, 0x00FFFF, 0xFF00FF, 0x000080}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            b.SetPixel(x, y, colours[y][x]);
    view.Changed();
    const TRect r = view.ViewRect();
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 34);
    EXPECT_EQ(r.Right, 280);
    EXPECT_EQ(r.Bottom, 174);

    const QImage shot = view.grab().toImage();
    const auto rgb = [&](int x, int y) { return shot.pixelColor(x, y).rgb() & 0xFFFFFF; };
    const auto expect = [](TColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    EXPECT_EQ(rgb(140, 10), 0u);   // above the picture
    EXPECT_EQ(rgb(140, 200), 0u);  // below it
    // Whole blocks of one source pixel each, with hard edges between them.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const int left = x * 70, top = 34 + y * 70;
            for (auto [px, py] : {std::pair{left + 8, top + 8}, {left + 61, top + 61}})
                EXPECT_EQ(rgb(px, py), expect(colours[y][x])) << x << "," << y << " at " << px << "," << py;
        }
}

// On a scaled display the picture is sampled at the device's pixels: a
// picture of one-pixel stripes as wide as the view's device pixels shows
// every stripe, where a picture drawn at 1x and stretched would lose every
// third one and double others.
TEST(PictureViewTest, PaintsAtTheDevicesPixelsOnAScaledDisplay)
{
    for (const double ratio : {1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        TPictureView view("Image32", nullptr);
        view.resize(280, 210);
        const int width = int(280 * ratio), height = int(210 * ratio);
        TBitmap& b = view.Bitmap();
        b.SetSize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                b.SetPixel(x, y, (x + y) % 2 ? 0xFFFFFF : 0x000000);
        view.Changed();
        QImage device(width, height, QImage::Format_RGB32);
        device.setDevicePixelRatio(ratio);
        device.fill(Qt::red);
        view.render(&device);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                wrong += (device.pixel(x, y) & 0xFFFFFF) != ((x + y) % 2 ? 0xFFFFFFu : 0u);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PictureViewTest, TheUserMovesAndResizesTheBandAndEachStepIsReported)
{
    TPictureView view("Image32", nullptr);
    view.resize(280, 209);
    view.SetBandVisible(true);
    int reports = 0;
    view.OnBandChanged = [&] { ++reports; };
    view.SetBand({20, 20, 120, 100});
    EXPECT_EQ(reports, 0);  // placed from code
    EXPECT_EQ(view.cursor().shape(), Qt::SizeAllCursor);

    Drag(&view, {60, 60}, {90, 70});  // inside: a move
    EXPECT_EQ(reports, 2);
    EXPECT_DOUBLE_EQ(view.Band().Left, 50);
    EXPECT_DOUBLE_EQ(view.Band().Top, 30);
    EXPECT_DOUBLE_EQ(view.Band().Right, 150);
    EXPECT_DOUBLE_EQ(view.Band().Bottom, 110);

    Drag(&view, {149, 109}, {200, 150});  // the bottom-right handle
    EXPECT_DOUBLE_EQ(view.Band().Left, 50);
    EXPECT_DOUBLE_EQ(view.Band().Top, 30);
    EXPECT_DOUBLE_EQ(view.Band().Right, 201);
    EXPECT_DOUBLE_EQ(view.Band().Bottom, 151);

    Drag(&view, {50, 90}, {10, 90});  // the left edge's middle handle
    EXPECT_DOUBLE_EQ(view.Band().Left, 10);
    EXPECT_DOUBLE_EQ(view.Band().Right, 201);

    Drag(&view, {105, 30}, {105, 300});  // the top past the bottom stops one pixel short
    EXPECT_DOUBLE_EQ(view.Band().Top, 150);

    const int before = reports;
    Drag(&view, {270, 5}, {275, 8});  // outside the band: nothing
    EXPECT_EQ(reports, before);
}

TEST(PictureViewTest, ADragSaysWhetherItMovesAndHowFarThePointerWent)
{
    TPictureView view("Image32", nullptr);
    view.resize(280, 209);
    int grabs = 0;
    std::vector<std::tuple<bool, double, double>> steps;
    TRubberbandLayer layer(view, [&] { steps.emplace_back(layer.Moving(), layer.DragX(), layer.DragY()); },
                           [&] { ++grabs; });
    layer.SetLocation({20.5, 20, 120.5, 100});
    Drag(&view, {60, 60}, {90, 70});  // inside
    EXPECT_EQ(grabs, 1);
    EXPECT_EQ(steps, (std::vector<std::tuple<bool, double, double>>{{true, 15, 5}, {true, 30, 10}}));
    steps.clear();
    Drag(&view, {150, 109}, {170, 129});  // the bottom-right handle
    EXPECT_EQ(grabs, 2);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_FALSE(std::get<0>(steps.back()));
    Drag(&view, {270, 5}, {275, 8});  // outside the band: not taken
    EXPECT_EQ(grabs, 2);
}

}  // namespace
}  // namespace tessaro
