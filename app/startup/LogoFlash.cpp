// The splash window's handlers: fade in by 15 every 30 ms, hold 2 s, fade
// out by 10 every 30 ms; a press or release on the logo skips ahead.
#include <QApplication>
#include <QCursor>

#include "forms/LOGO_FLASH.h"
#include "platform/core/MainThread.h"

namespace tessaro {

TLOGO_FLASH::~TLOGO_FLASH()
{
    // Freed without closing (the program is ending): the cursor still goes back.
    if (busyCursor_)
        QApplication::restoreOverrideCursor();
}

void TLOGO_FLASH::SetAlphaBlendValue(int alpha)
{
    alphaBlendValue_ = alpha;
    setWindowOpacity(alpha / 255.0);
}

void TLOGO_FLASH::FormShow(QObject*)
{
    if (!busyCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busyCursor_ = true;
    }
    ProcessMessages();
    Timer1->start();
    SplashAlpha = 0;
    SplashFadingOut = false;
}

void TLOGO_FLASH::FormClose(QObject*)
{
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
}

void TLOGO_FLASH::Timer1Timer(QObject*)
{
    if (SplashAlpha > 255) {
        SplashAlpha = 255;
        Timer1->stop();
        Timer2->start();
        return;
    }
    SetAlphaBlendValue(SplashAlpha);
    SplashAlpha += SplashFadingOut ? -10 : 15;
    if (SplashAlpha < 0)
        Close();
}

void TLOGO_FLASH::Timer2Timer(QObject*)
{
    SplashFadingOut = true;
    Timer2->stop();
    Timer1->start();
}

void TLOGO_FLASH::Image1MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    if (Timer1->isActive() && !SplashFadingOut) {
        SplashAlpha = 255;
        Timer1->stop();
        Timer2->start();
        SetAlphaBlendValue(255);
    } else if (Timer2->isActive()) {
        SplashFadingOut = true;
        Timer2->stop();
        Timer1->start();
    }
}

void TLOGO_FLASH::Image1MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                int y)
{
    Image1MouseDown(sender, button, shift, x, y);
}

}  // namespace tessaro
