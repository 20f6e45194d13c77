// The splash window: the logo fades in, holds for two seconds and fades out;
// a click skips ahead. Shown modally at start-up and freed when it closes.
// The layout is built here; the handlers are the start-up's.
#pragma once

#include <QTimer>

#include "forms/controls/ZofImage.h"
#include "platform/ui/Form.h"

namespace tessaro {

class TLOGO_FLASH : public TForm {
public:
    explicit TLOGO_FLASH(QWidget* parent = nullptr);
    ~TLOGO_FLASH() override;

    TZofImage* Image1;
    QTimer* Timer1;  // the fade step, 30 ms
    QTimer* Timer2;  // the hold, 2000 ms

    // The next alpha to show: 0 to 255, one step past 255 ends the fade-in.
    int SplashAlpha = 0;
    bool SplashFadingOut = false;
    // The window's alpha as last set (0 transparent, 255 opaque).
    int AlphaBlendValue() const { return alphaBlendValue_; }
    void SetAlphaBlendValue(int alpha);

    void FormShow(QObject* sender);
    void FormClose(QObject* sender);
    void Timer1Timer(QObject* sender);
    void Timer2Timer(QObject* sender);
    void Image1MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void Image1MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

private:
    void CreateComponents();

    int alphaBlendValue_ = 0;
    bool busyCursor_ = false;  // the hourglass is set while the splash shows
};

// Set while the splash exists.
extern TLOGO_FLASH* LOGO_FLASH;

}  // namespace tessaro
