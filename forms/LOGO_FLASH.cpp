/*
 * Builds the splash window's layout: a frameless dialog sized exactly to its logo picture, a 30 ms
 * timer for the fade steps and a 2000 ms timer for the hold, all wired to handlers defined
 * elsewhere. Neither timer is started here; the show handler has to start them.
 */
#include "forms/LOGO_FLASH.h"

#include "resources/ProgramPictures.h"

namespace tessaro {

TLOGO_FLASH* LOGO_FLASH = nullptr;

TLOGO_FLASH::TLOGO_FLASH(QWidget* parent) : TForm(parent)
{
    CreateComponents();
}

void TLOGO_FLASH::CreateComponents()
{
    setObjectName("LOGO_FLASH");
    setWindowTitle("Tessaro");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    OnShow = [this](QObject* s) { FormShow(s); };
    OnClose = [this](QObject* s) { FormClose(s); };

    Image1 = new TZofImage(this, "Image1");
    // The picture is made at the image's device pixel ratio, so a scaled display does not blur it.
    Image1->SetPicture(ProgramPictureAt(ProgramPicture("splash/LOGO_FLASH"), Image1->devicePixelRatioF()));
    Image1->setGeometry(0, 0, 450, 227);
    Image1->OnMouseDown = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers k, int x, int y) {
        Image1MouseDown(s, b, k, x, y);
    };
    Image1->OnMouseUp = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers k, int x, int y) {
        Image1MouseUp(s, b, k, x, y);
    };
    // Called after the image's geometry is set, so the window takes the 450 by 227 logo size and
    // cannot be resized.
    setFixedSize(Image1->size());

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(30);
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(2000);
    QObject::connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(Timer2); });

    // The window starts fully transparent, so the fade-in starts from nothing.
    SetAlphaBlendValue(0);
}

}  // namespace tessaro
