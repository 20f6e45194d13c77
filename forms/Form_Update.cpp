/*
 * Builds the 380 by 150 update download window, runs FormCreate from the constructor once the
 * controls exist, and runs FormDestroy from the destructor. Show, close and close-query events go
 * to their handlers; the timer is set up here but not started.
 */
#include "forms/Form_Update.h"

namespace tessaro {

TForm_Update* Form_Update = nullptr;

TForm_Update::TForm_Update(QWidget* parent) : TForm(parent)
{
    CreateComponents();
    FormCreate(this);
}

TForm_Update::~TForm_Update() { FormDestroy(this); }

void TForm_Update::CreateComponents()
{
    setObjectName("Form_Update");
    setWindowTitle("Updating");
    setFixedSize(380, 150);
    // The close button only; Cancel is its only button, so no default.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    OnShow = [this](QObject* s) { FormShow(s); };
    OnClose = [this](QObject* s) { FormClose(s); };
    OnCloseQuery = [this](QObject* s, bool& canClose) { FormCloseQuery(s, canClose); };

    Label6 = new QLabel("Updating ...", this);
    Label6->setObjectName("Label6");
    Label6->setGeometry(20, 16, 200, 22);
    Label1 = new QLabel("[1/1]", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(300, 16, 60, 22);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Gauge1 = new TSkinGauge("Gauge1", this);
    Gauge1->setGeometry(20, 48, 340, 24);
    // The bar runs from 0 to 1000, so it can move in tenths of a percent; 500 fills half of it.
    Gauge1->setRange(0, 1000);
    Gauge1->setValue(0);
    Gauge1->setFormat("0 %");
    bsSkinButton2 = new TSkinButton("bsSkinButton2", "Cancel", this);
    bsSkinButton2->setGeometry(270, 100, 90, 26);
    bsSkinButton2->OnClick = [this](QObject* s) { bsSkinButton2Click(s); };
    Button_OK = new TSkinButton("Button_OK", "Download Now", this);
    Button_OK->setGeometry(170, 100, 90, 26);
    // Hidden at first, though its click handler is wired regardless.
    Button_OK->hide();
    Button_OK->OnClick = [this](QObject* s) { Button_OKClick(s); };
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // A 500 ms tick, which runs only once something starts it.
    Timer1->setInterval(500);
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
}

}  // namespace tessaro
