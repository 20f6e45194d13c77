/*
 * Tests the splash form's fade by calling its timer handlers directly, without waiting on real
 * timers. Timer1 steps the alpha up by 15 and later down by 10, and Timer2 holds the splash at
 * full alpha in between. The fixture shows the form without a modal loop and counts closes through
 * OnClose. TickWhileFading records the alpha after each tick, and the tests check what a press, a
 * release or a click does in each phase. The last test runs the same fade inside ShowModal and
 * expects mrCancel once the fade closes the form.
 */
#include "forms/LOGO_FLASH.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <vector>

#include "platform/ui/UiScript.h"

namespace tessaro {
namespace {

// The splash shown (not modally), its timers stepped by calling their handlers.
class LogoFlashTest : public ::testing::Test {
protected:
    LogoFlashTest()
    {
        // Counts the close and then forwards it to FormClose, so the form still closes as usual;
        // TickWhileFading stops on a nonzero count.
        flash.OnClose = [this](QObject* s) {
            ++closes;
            flash.FormClose(s);
        };
        flash.show();
    }
    ~LogoFlashTest() override { flash.hide(); }

    // Ticks Timer1 while it runs and the splash is open; answers the alphas shown.
    std::vector<int> TickWhileFading()
    {
        std::vector<int> shown;
        // The 100-tick bound stops the loop if Timer1 never stops. The close count stops it on the
        // fade-out tick that closes the form.
        while (flash.Timer1->isActive() && closes == 0 && shown.size() < 100) {
            int before = flash.AlphaBlendValue();
            // SplashAlpha is the value the coming tick will show. Above 255 the tick starts the
            // hold instead: after 0, 15, …, 255 (18 ticks) it is 270, and the alpha must stay at
            // 255.
            int next = flash.SplashAlpha;
            flash.Timer1Timer(flash.Timer1);
            if (next <= 255)
                shown.push_back(flash.AlphaBlendValue());
            else
                EXPECT_EQ(flash.AlphaBlendValue(), before);  // the tick that starts the hold
        }
        return shown;
    }
    void Click() { QTest::mouseClick(flash.Image1, Qt::LeftButton); }
    void Press() { QTest::mousePress(flash.Image1, Qt::LeftButton); }
    void Release() { QTest::mouseRelease(flash.Image1, Qt::LeftButton); }

    static std::vector<int> Steps(int from, int to, int step)
    {
        std::vector<int> v;
        // The loop runs up for a positive step and down for a negative one, and includes both
        // ends. Steps(255, 5, -10) gives 255, 245, …, 5, which is 26 values.
        for (int a = from; step > 0 ? a <= to : a >= to; a += step)
            v.push_back(a);
        return v;
    }

    TLOGO_FLASH flash;
    int closes = 0;
};

TEST_F(LogoFlashTest, FadesInHoldsAndFadesOut_LastAlphaFive)
{
    // These are the same 450x227 dimensions the program-run tests use to recognise the splash
    // among the windows.
    EXPECT_EQ(flash.size(), QSize(450, 227));
    EXPECT_TRUE(flash.windowFlags() & Qt::FramelessWindowHint);
    ASSERT_TRUE(flash.Timer1->isActive());
    EXPECT_EQ(flash.Timer1->interval(), 30);
    EXPECT_FALSE(flash.Timer2->isActive());
    // While the splash is up, the wait cursor is set as the application's override cursor; the end
    // of the fade must remove it again.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    EXPECT_EQ(TickWhileFading(), Steps(0, 255, 15));  // 18 ticks, then one that starts the hold
    EXPECT_FALSE(flash.Timer1->isActive());
    ASSERT_TRUE(flash.Timer2->isActive());
    EXPECT_EQ(flash.Timer2->interval(), 2000);
    EXPECT_EQ(flash.AlphaBlendValue(), 255);

    flash.Timer2Timer(flash.Timer2);
    EXPECT_TRUE(flash.SplashFadingOut);
    EXPECT_FALSE(flash.Timer2->isActive());
    const std::vector<int> fadeOut = TickWhileFading();
    EXPECT_EQ(fadeOut, Steps(255, 5, -10));  // 26 ticks; the last one closes
    EXPECT_EQ(flash.AlphaBlendValue(), 5);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(flash.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LogoFlashTest, PressDuringFadeIn_ShowsFullAndReleaseStartsTheFadeOut)
{
    for (int i = 0; i < 4; ++i)
        flash.Timer1Timer(flash.Timer1);
    // Four fade-in ticks show 0, 15, 30 and 45.
    EXPECT_EQ(flash.AlphaBlendValue(), 45);
    Press();
    EXPECT_EQ(flash.AlphaBlendValue(), 255);
    EXPECT_FALSE(flash.Timer1->isActive());
    EXPECT_TRUE(flash.Timer2->isActive());
    EXPECT_FALSE(flash.SplashFadingOut);
    Release();  // no 2 s hold
    EXPECT_TRUE(flash.SplashFadingOut);
    EXPECT_FALSE(flash.Timer2->isActive());
    EXPECT_EQ(TickWhileFading(), Steps(255, 5, -10));
    EXPECT_EQ(closes, 1);
}

TEST_F(LogoFlashTest, ClickDuringTheHold_FadesOutAtOnce)
{
    TickWhileFading();
    ASSERT_TRUE(flash.Timer2->isActive());
    Click();
    EXPECT_TRUE(flash.SplashFadingOut);
    EXPECT_TRUE(flash.Timer1->isActive());
    EXPECT_FALSE(flash.Timer2->isActive());
    EXPECT_EQ(TickWhileFading().back(), 5);
}

TEST_F(LogoFlashTest, ClickDuringTheFadeOut_ChangesNothing)
{
    TickWhileFading();
    flash.Timer2Timer(flash.Timer2);
    for (int i = 0; i < 5; ++i)
        flash.Timer1Timer(flash.Timer1);
    const int alpha = flash.AlphaBlendValue();
    // The pending alpha is saved too, so the check covers the next tick as well as the one already
    // shown.
    const int next = flash.SplashAlpha;
    Click();
    EXPECT_EQ(flash.AlphaBlendValue(), alpha);
    EXPECT_EQ(flash.SplashAlpha, next);
    EXPECT_TRUE(flash.Timer1->isActive());
    EXPECT_FALSE(flash.Timer2->isActive());
    // After five fade-out ticks have shown 255 down to 215, the next value is 205; 205, 195, …, 5
    // is (205 - 5) / 10 + 1 = 21 ticks.
    EXPECT_EQ(TickWhileFading().size(), 21u);  // 205 down to 5
}

TEST(LogoFlashModalTest, ShownModally_EndsWhenTheFadeCloses)
{
    TUiScript script;
    TLOGO_FLASH flash;
    script.OnModal("LOGO_FLASH", [](TForm& form) {
        auto& f = static_cast<TLOGO_FLASH&>(form);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QTest::mouseClick(f.Image1, Qt::LeftButton);
        // The 30-tick bound is above the 26 ticks of a full fade-out. The loop stops as soon as
        // the close ends the modal loop or sets a result.
        for (int i = 0; i < 30 && f.InModalLoop() && f.ModalResult() == mrNone; ++i)
            f.Timer1Timer(f.Timer1);
        return mrNone;  // the fade's close ended the loop
    });
    // The script answers mrNone, so mrCancel can only come from the form's own close at the end of
    // the fade.
    EXPECT_EQ(flash.ShowModal(), mrCancel);
    EXPECT_EQ(flash.AlphaBlendValue(), 5);
    EXPECT_FALSE(flash.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tessaro
