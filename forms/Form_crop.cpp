#include "forms/Form_crop.h"

#include "media/probe/AVProbe.h"
#include "platform/ui/ModalResult.h"

namespace tessaro {

TForm_crop* Form_crop = nullptr;

TForm_crop::TForm_crop(QWidget* parent) : TForm(parent)
{
    CreateComponents();
    FormCreate(this);
}

TForm_crop::~TForm_crop() { FormDestroy(this); }

void TForm_crop::CreateComponents()
{
    setObjectName("Form_crop");
    setWindowTitle("Crop");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(615, 365);
    OnActivate = [this](QObject* s) { FormActivate(s); };
    OnClose = [this](QObject* s) { FormClose(s); };

    Image32 = new TPictureView("Image32", this);
    Image32->setGeometry(12, 10, 280, 209);
    Image = new TPictureView("Image", this);
    Image->setGeometry(323, 10, 280, 209);

    const auto label = [this](const char* name, const char* caption, int x, int y, int w) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 22);
        return l;
    };
    const auto edit = [this](const char* name, int x, int y) {
        auto* e = new TSkinSpinEdit(name, this);
        e->setGeometry(x, y, 70, 22);
        e->setRange(0, 0);
        // A typed number counts once it is entered, not at every digit.
        e->setKeyboardTracking(false);
        return e;
    };
    Label1 = label("Label1", "Left:", 14, 236, 50);
    edit1 = edit("edit1", 64, 236);
    Label2 = label("Label2", "Right:", 160, 236, 50);
    edit2 = edit("edit2", 210, 236);
    Label3 = label("Label3", "Top:", 14, 268, 50);
    edit3 = edit("edit3", 64, 268);
    Label4 = label("Label4", "Bottom:", 160, 268, 50);
    edit4 = edit("edit4", 210, 268);
    Label5 = label("Label5", "Cropped area size:", 323, 252, 130);
    edit_x = edit("edit_x", 453, 252);
    Label6 = label("Label6", "X", 530, 252, 14);
    edit_y = edit("edit_y", 546, 252);
    for (TSkinSpinEdit* e : {edit_x, edit_y}) {
        e->setGeometry(e->x(), e->y(), 57, 22);
        e->setRange(-1000000, 1000000);
        e->setReadOnly(true);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    edit1->OnChange = [this](QObject* s) { edit1Change(s); };
    edit2->OnChange = [this](QObject* s) { edit2Change(s); };
    edit3->OnChange = [this](QObject* s) { edit3Change(s); };
    edit4->OnChange = [this](QObject* s) { edit4Change(s); };

    PREVIEW_CHECK = new TSkinCheckBox("PREVIEW_CHECK", "Preview", this);
    PREVIEW_CHECK->setGeometry(14, 330, 90, 24);
    PREVIEW_CHECK->setChecked(true);
    PREVIEW_CHECK->OnClick = [this](QObject* s) { PREVIEW_CHECKClick(s); };
    bsSkinButton14 = new TSkinButton("bsSkinButton14", "Default", this);
    bsSkinButton14->setGeometry(335, 328, 84, 27);
    bsSkinButton14->OnClick = [this](QObject* s) { bsSkinButton14Click(s); };
    Button_OK = new TSkinButton("Button_OK", "OK", this);
    Button_OK->setGeometry(427, 328, 84, 27);
    Button_OK->OnClick = [this](QObject* s) { Button_OKClick(s); };
    button_cancel = new TSkinButton("button_cancel", "Cancel", this);
    button_cancel->setGeometry(519, 328, 84, 27);
    button_cancel->OnClick = [this](QObject* s) { button_cancelClick(s); };

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
}

}  // namespace tessaro
