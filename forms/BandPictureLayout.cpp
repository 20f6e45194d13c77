/*
 * Builds the widgets shared by the band dialogs in two calls that a dialog makes itself, since the
 * constructor creates nothing. CreatePictures sizes the window and places the two pictures side by
 * side, and CreateButtons adds the bottom row and the timer. Every event goes through a lambda to
 * one of the class's virtual handlers, so a dialog's overrides are the ones that run.
 */
#include "forms/BandPictureLayout.h"

namespace tessaro {

TBandPictureLayout::TBandPictureLayout(QWidget* parent) : TForm(parent) {}

TBandPictureLayout::~TBandPictureLayout() = default;

void TBandPictureLayout::CreatePictures(const char* name, const char* caption, int height)
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The width is fixed at 615 to fit two 280-wide pictures at x 12 and 323; the caller picks the
    // height.
    setFixedSize(615, height);
    OnActivate = [this](QObject* s) { FormActivate(s); };
    OnClose = [this](QObject* s) { FormClose(s); };

    Image32 = new TPictureView("Image32", this);
    Image32->setGeometry(12, 10, 280, 209);
    Image = new TPictureView("Image", this);
    Image->setGeometry(323, 10, 280, 209);
}

void TBandPictureLayout::CreateButtons(int buttonsTop)
{
    // The whole row is placed from buttonsTop: the check box sits 2 below it, and the three
    // buttons are spaced 92 apart at x 335, 427 and 519.
    PREVIEW_CHECK = new TSkinCheckBox("PREVIEW_CHECK", "Preview", this);
    PREVIEW_CHECK->setGeometry(14, buttonsTop + 2, 90, 24);
    PREVIEW_CHECK->setChecked(true);
    PREVIEW_CHECK->OnClick = [this](QObject* s) { PREVIEW_CHECKClick(s); };
    bsSkinButton14 = new TSkinButton("bsSkinButton14", "Default", this);
    bsSkinButton14->setGeometry(335, buttonsTop, 84, 27);
    bsSkinButton14->OnClick = [this](QObject* s) { bsSkinButton14Click(s); };
    Button_OK = new TSkinButton("Button_OK", "OK", this);
    Button_OK->setGeometry(427, buttonsTop, 84, 27);
    Button_OK->OnClick = [this](QObject* s) { Button_OKClick(s); };
    Button_OK->setDefault(true);
    button_cancel = new TSkinButton("button_cancel", "Cancel", this);
    button_cancel->setGeometry(519, buttonsTop, 84, 27);
    button_cancel->OnClick = [this](QObject* s) { button_cancelClick(s); };

    // The interval is set but the timer is not started here.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
}

}  // namespace tessaro
