/*
 * Tests TZofButton, a button painted from a horizontal strip of four equal slices: 0 normal, 1
 * hover, 2 pressed and 3 disabled. SetPicture sizes the button to one slice, and with Ani on,
 * entering and leaving fade between slices 0 and 1 by stepping FadeLevel on each FadeTimerTick.
 * The tests call the tick by hand instead of waiting on a timer. Events go in directly through
 * QApplication::sendEvent, and painting is checked by grabbing the widget and comparing it with
 * the expected slice. The last tests check the arithmetic of BlendTowards and the enter and leave
 * callbacks of TZofImage.
 */
#include "forms/controls/ZofButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include <cstdlib>

#include "forms/controls/ZofImage.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/UiScript.h"

namespace tessaro {
namespace {

// A strip whose slices differ in every byte and vary across each slice, so a
// wrong slice or offset shows.
QImage MakeStrip(int sliceWidth, int height)
{
    QImage strip(sliceWidth * 4, height, QImage::Format_RGB888);
    // One base colour per slice; adding u and y makes pixels vary inside each slice, and % 256
    // keeps every channel in range.
    const int base[4][3] = {{10, 40, 200}, {240, 180, 20}, {90, 250, 120}, {128, 128, 128}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < strip.width(); ++x) {
            // s picks the slice and u is the column inside it.
            int s = x / sliceWidth, u = x % sliceWidth;
            strip.setPixel(x, y, qRgb((base[s][0] + u) % 256, (base[s][1] + y) % 256, (base[s][2] + u + y) % 256));
        }
    return strip;
}

QImage Slice(const QImage& strip, int index)
{
    // Each slice is a quarter of the strip, e.g. 332 / 4 = 83.
    int w = strip.width() / 4;
    return strip.copy(index * w, 0, w, strip.height());
}

// The control as it paints itself.
QImage Painted(TZofButton& b) { return b.grab().toImage().convertToFormat(QImage::Format_RGB888); }

int MaxByteDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    // Compares raw RGB888 bytes, three per pixel; b must be at least as large as a in both
    // dimensions.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 3; ++x)
            worst = std::max(worst, std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]));
    return worst;
}

void Enter(QWidget& w)
{
    // The local, window and screen positions are all (5, 5), inside the button.
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&w, &e);
}
void Leave(QWidget& w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}
void Mouse(QWidget& w, QEvent::Type type, QPoint at)
{
    // Buttons held are Left during a press and none on release, as Qt reports a release.
    QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

int TicksUntilIdle(TZofButton& b)
{
    int ticks = 0;
    // Stops at 1000 ticks, so a fade that never ends fails the count instead of hanging the test.
    while (b.FadeTimerActive() && ticks < 1000) {
        b.FadeTimerTick();
        ++ticks;
    }
    return ticks;
}

class ZofButtonTest : public ::testing::Test {
protected:
    // Slices of 83×31 give a 332×31 strip.
    ZofButtonTest() : strip(MakeStrip(83, 31)), button(nullptr, "ZofButton_add")
    {
        button.SetPicture(strip);
    }
    QImage strip;
    TZofButton button;
};

TEST_F(ZofButtonTest, PictureSizesTheButtonToOneSlice)
{
    EXPECT_EQ(strip.size(), QSize(332, 31));
    EXPECT_EQ(button.size(), QSize(83, 31));
    // Setting a picture turns Ani on; a fresh button without one is 105×105 with Ani off.
    EXPECT_TRUE(button.Ani());
    EXPECT_EQ(Painted(button), Slice(strip, 0));
    EXPECT_EQ(button.accessibleName(), "ZofButton_add");

    TZofButton fresh(nullptr, "ZofButton5");
    EXPECT_EQ(fresh.size(), QSize(105, 105));
    EXPECT_FALSE(fresh.Ani());
}

TEST_F(ZofButtonTest, Disabled_ShowsSlice3AndIgnoresThePointer)
{
    int clicks = 0;
    button.OnClick = [&](QObject*) { ++clicks; };
    button.setEnabled(false);
    EXPECT_EQ(Painted(button), Slice(strip, 3));
    Enter(button);
    // While disabled, entering starts no fade.
    EXPECT_FALSE(button.FadeTimerActive());
    Mouse(button, QEvent::MouseButtonPress, {5, 5});
    Mouse(button, QEvent::MouseButtonRelease, {5, 5});
    Leave(button);
    EXPECT_EQ(Painted(button), Slice(strip, 3));
    EXPECT_EQ(clicks, 0);
}

TEST_F(ZofButtonTest, DisablingDuringAFade_StopsIt)
{
    Enter(button);
    // One tick puts a fade in progress before the button is disabled.
    button.FadeTimerTick();
    button.setEnabled(false);
    EXPECT_FALSE(button.FadeTimerActive());
    EXPECT_EQ(Painted(button), Slice(strip, 3));
}

TEST_F(ZofButtonTest, AniOff_SwitchesSlicesAtOnce)
{
    button.SetAni(false);
    Enter(button);
    EXPECT_FALSE(button.FadeTimerActive());
    EXPECT_EQ(Painted(button), Slice(strip, 1));
    Leave(button);
    EXPECT_EQ(Painted(button), Slice(strip, 0));
}

TEST_F(ZofButtonTest, HoverFadesInAndOutIn26Steps)
{
    int entered = 0, left = 0;
    button.OnMouseEnter = [&](QObject*) { ++entered; };
    button.OnMouseLeave = [&](QObject*) { ++left; };
    Enter(button);
    EXPECT_TRUE(button.FadingIn());
    button.FadeTimerTick();  // level 0: still the normal slice
    EXPECT_EQ(Painted(button), Slice(strip, 0));
    for (int i = 0; i < 12; ++i)
        button.FadeTimerTick();
    // Here 13 ticks give 130, and the next test gets 50 from 5 ticks.
    EXPECT_EQ(button.FadeLevel(), 130);
    int halfway = MaxByteDifference(Painted(button), Slice(strip, 0));
    // Halfway the painting differs by more than 50 in some byte from both slices, so it is a blend
    // and not either slice.
    EXPECT_GT(halfway, 50);
    EXPECT_GT(MaxByteDifference(Painted(button), Slice(strip, 1)), 50);
    // The 13 ticks so far plus those until idle make 26 in all, ending at 255.
    EXPECT_EQ(13 + TicksUntilIdle(button), 26);
    EXPECT_EQ(button.FadeLevel(), 255);
    EXPECT_EQ(Painted(button), Slice(strip, 1));

    Leave(button);
    // Fading out also takes 26 ticks, back down to 0.
    EXPECT_EQ(TicksUntilIdle(button), 26);
    EXPECT_EQ(button.FadeLevel(), 0);
    EXPECT_EQ(Painted(button), Slice(strip, 0));
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
}

TEST_F(ZofButtonTest, QuickLeave_ReversesFromTheCurrentLevel)
{
    Enter(button);
    for (int i = 0; i < 5; ++i)
        button.FadeTimerTick();
    EXPECT_EQ(button.FadeLevel(), 50);
    Leave(button);
    EXPECT_TRUE(button.FadingOut());
    EXPECT_EQ(TicksUntilIdle(button), 6);  // 50, 40, ... 0, then done
    EXPECT_EQ(Painted(button), Slice(strip, 0));
}

TEST_F(ZofButtonTest, PressShowsSlice2_ReleaseInsideClicks)
{
    int clicks = 0, downs = 0, ups = 0;
    button.OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, &button);
        ++clicks;
    };
    button.OnMouseDown = [&](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        EXPECT_EQ(b, Qt::LeftButton);
        EXPECT_EQ(x, 10);
        EXPECT_EQ(y, 12);
        ++downs;
    };
    button.OnMouseUp = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++ups; };
    Enter(button);
    Mouse(button, QEvent::MouseButtonPress, {10, 12});
    // A press ends any fade and sets the level to 255 at once.
    EXPECT_FALSE(button.FadeTimerActive());
    EXPECT_EQ(button.FadeLevel(), 255);
    EXPECT_EQ(Painted(button), Slice(strip, 2));
    Mouse(button, QEvent::MouseButtonRelease, {10, 12});
    EXPECT_EQ(Painted(button), Slice(strip, 1));
    EXPECT_EQ(clicks, 1);

    // Released outside: no click.
    Mouse(button, QEvent::MouseButtonPress, {10, 12});
    // (200, 12) lies outside the 83-wide button, so no click follows, although down and up still
    // fire.
    Mouse(button, QEvent::MouseButtonRelease, {200, 12});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);

    // After a press the level is 255: entering again reaches hover at once.
    Enter(button);
    EXPECT_EQ(TicksUntilIdle(button), 1);
    EXPECT_EQ(Painted(button), Slice(strip, 1));
}

TEST_F(ZofButtonTest, ClickHandlerThatRaises_IsReportedAndTheButtonRecovers)
{
    TUiScript script;
    // The script expects the raised text with a full stop added, answers it with OK and classes it
    // as a system message.
    script.ExpectMessage("Can not found specified folder.", mrOk, TMsgKind::mtSystem);
    button.OnClick = [](QObject*) { throw Exception("Can not found specified folder"); };
    Mouse(button, QEvent::MouseButtonPress, {5, 5});
    Mouse(button, QEvent::MouseButtonRelease, {5, 5});
    // After the handler raised, the button paints hover again rather than staying pressed.
    EXPECT_EQ(Painted(button), Slice(strip, 1));
    // The expected message was consumed, so the error was shown to the user.
    EXPECT_EQ(script.PendingMessages(), 0u);
}

TEST(ZofButtonBlendTest, LevelZeroKeepsAndLevel255ReachesWithinOne)
{
    QImage strip = MakeStrip(40, 20);
    TBitmap normal = ImageToBitmap(Slice(strip, 0));
    TBitmap hover = ImageToBitmap(Slice(strip, 1));
    TBitmap dst = normal;
    // BlendTowards moves dst toward the first bitmap by level / 256 of each byte's difference;
    // level 0 leaves dst unchanged.
    TZofButton::BlendTowards(hover, dst, 0);
    EXPECT_EQ(BitmapToImage(dst), Slice(strip, 0));
    dst = normal;
    TZofButton::BlendTowards(hover, dst, 255);
    // At 255 / 256 of the way each byte stays at most 1 away from the target.
    EXPECT_LE(MaxByteDifference(BitmapToImage(dst), Slice(strip, 1)), 1);
    EXPECT_NE(BitmapToImage(dst), Slice(strip, 0));

    // floor(level * d / 256) for negative differences too: 100 -> 0 at level 128 gives 50.
    TBitmap from(1, 1), to(1, 1);
    from.SetPixel(0, 0, 0x000000);
    to.SetPixel(0, 0, 0x646464);
    TZofButton::BlendTowards(from, to, 128);
    EXPECT_EQ(to.Pixel(0, 0), 0x323232u);
    to.SetPixel(0, 0, 0x010101);  // d = -1: floor(-1 * 255 / 256) = -1
    TZofButton::BlendTowards(from, to, 255);
    EXPECT_EQ(to.Pixel(0, 0), 0u);
}

TEST(ZofImageTest, ReportsEnterAndLeave)
{
    TZofImage image(nullptr, "profile_bar");
    // Gives the image a size, so the positions in the sent enter event fall inside it.
    image.resize(488, 21);
    std::vector<std::string> events;
    image.OnMouseEnter = [&](QObject* s) { events.push_back("enter " + s->objectName().toStdString()); };
    image.OnMouseLeave = [&](QObject*) { events.push_back("leave"); };
    Enter(image);
    Leave(image);
    // Enter passes the sender, whose object name comes from the constructor.
    EXPECT_EQ(events, (std::vector<std::string>{"enter profile_bar", "leave"}));
}

}  // namespace
}  // namespace tessaro
