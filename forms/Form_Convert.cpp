/*
 * Builds the conversion progress dialog: a preview area, the current clip caption, two progress
 * gauges, elapsed and remaining time labels, a preview check box, Start, Cancel and Background
 * buttons, and a one-second timer. The constructor creates every control first, then binds the
 * activate, close-query and close events, and only then calls FormCreate, so that handler can
 * reach all controls. The timer is built stopped, and each tick reaches Timer1Timer through
 * CallHandler.
 */
#include "forms/Form_Convert.h"

#include "platform/ui/Application.h"

namespace tessaro {

TForm_Convert* Form_Convert = nullptr;

TForm_Convert::TForm_Convert(QWidget* parent) : TForm(parent)
{
    CreateComponents();
    OnActivate = [this](QObject* s) { FormActivate(s); };
    OnCloseQuery = [this](QObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    OnClose = [this](QObject* s) { FormClose(s); };
    FormCreate(this);
}

void TForm_Convert::CreateComponents()
{
    setObjectName("Form_Convert");
    setWindowTitle("Converting");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(600, 300);

    Image_preview = new QLabel(this);
    Image_preview->setObjectName("Image_preview");
    Image_preview->setGeometry(12, 12, 278, 210);

    // Makes a label owned by the dialog, with a fixed height of 20 px.
    auto label = [this](const char* name, const char* caption, int x, int y, int w) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 20);
        return l;
    };
    Label1 = label("Label1", "Current Clip [1/1]:", 304, 12, 284);
    // A long clip caption wraps, so Label1 is regrown to 40 px to hold two lines above Label2 at y
    // 58.
    Label1->setWordWrap(true);
    Label1->setGeometry(304, 12, 284, 40);
    Label2 = label("Label2", "Current Progress:", 304, 58, 284);
    Gauge = new TSkinGauge("Gauge", this);
    Gauge->setGeometry(304, 80, 284, 22);
    Label3 = label("Label3", "Total Progress:", 304, 110, 284);
    Main_Gauge = new TSkinGauge("Main_Gauge", this);
    Main_Gauge->setGeometry(304, 132, 284, 22);
    // Both gauges run from 0 to 100, start empty and show their text centred.
    for (TSkinGauge* g : {Gauge, Main_Gauge}) {
        g->setRange(0, 100);
        g->setValue(0);
        g->setTextVisible(true);
        g->setAlignment(Qt::AlignCenter);
    }
    Label4 = label("Label4", "Elapsed time:", 304, 166, 110);
    Label5 = label("Label5", "00:00:00", 420, 166, 100);
    Label6 = label("Label6", "Remaining time:", 304, 190, 110);
    Label7 = label("Label7", "00:00:00", 420, 190, 100);

    PREVIEW_CHECK = new TSkinCheckBox("PREVIEW_CHECK", "Show Preview", this);
    PREVIEW_CHECK->setGeometry(12, 236, 160, 22);
    PREVIEW_CHECK->OnClick = [this](QObject* s) { PREVIEW_CHECKClick(s); };

    Button_SP = new TSkinButton("Button_SP", "Start", this);
    Button_SP->setGeometry(292, 258, 92, 28);
    Button_SP->OnClick = [this](QObject* s) { Button_SPClick(s); };
    Button_cancel = new TSkinButton("Button_cancel", "Cancel", this);
    Button_cancel->setGeometry(390, 258, 92, 28);
    Button_cancel->OnClick = [this](QObject* s) { Button_cancelClick(s); };
    Button2 = new TSkinButton("Button2", "Background", this);
    Button2->setGeometry(488, 258, 104, 28);
    Button2->OnClick = [this](QObject* s) { Button2Click(s); };

    // Set to a 1000 ms interval but not started here; the timer itself is passed to the handler as
    // the sender.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { CallHandler([this] { Timer1Timer(Timer1); }); });
}

}  // namespace tessaro
