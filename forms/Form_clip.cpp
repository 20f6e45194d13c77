/*
 * Builds the Clip dialog's widgets at fixed positions and wires each control's event to a virtual
 * handler that does nothing here, so a derived dialog supplies the behaviour by overriding. The
 * player panel, time labels, sound controls, seek slider and transport buttons come from the
 * Create… helpers. The range track, its two markers, the typed start and end times and the dialog
 * buttons are made in this file. Each handler is reached through a lambda holding this, so the
 * call dispatches to the override once construction has finished.
 */
#include "forms/Form_clip.h"

#include "platform/ui/FittingFont.h"
#include "platform/ui/ModalResult.h"
#include "resources/ProgramPictures.h"

namespace tessaro {

namespace {

// Makes a picture button and gives it an accessible name. Its picture is looked up as "buttons/"
// plus the name, so "clip/ZofButton_start" loads "buttons/clip/ZofButton_start". The caller still
// sets the size and the object name.
TZofButton* PictureButton(QWidget* parent, const char* name, const char* spoken, int x, int y)
{
    auto* button = new TZofButton(parent, name);
    button->setAccessibleName(spoken);
    button->SetPicture(ProgramPicture(QString("buttons/%1").arg(name)));
    button->move(x, y);
    return button;
}

// Every label is a fixed 18 pixels high; only x, y and width vary.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(x, y, w, 18);
    return label;
}

}  // namespace

TForm_clipLayout::TForm_clipLayout(QWidget* parent) : TForm(parent)
{
    setObjectName("Form_clip");
    setWindowTitle("Clip");
    // CustomizeWindowHint together with only the title and close hints leaves a title bar and a
    // close button, without minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(450, 524);
    CreateComponents();
    // The handlers are bound as lambdas rather than called here, so by the time the form is
    // activated or hidden the derived class's overrides are in place. FormClose runs on every
    // hide, whatever ended the dialog.
    OnActivate = [this](QObject* s) { FormActivate(s); };
    OnHide = [this](QObject* s) { FormClose(s); };
}

void TForm_clipLayout::CreateComponents()
{
    display = new TPlayerHostPanel(this);
    display->setObjectName("display");
    display->setGeometry(20, 6, 400, 300);

    CreateTimeLabels(this, 22, 310);
    CreateSoundControls(this, 330, 311);
    // The volume control is created by the shared helper but stays disabled in this dialog.
    SOUND_VOL->setEnabled(false);
    CreateSeekSlider(this, QRect(22, 334, 407, 16));

    // The track: the file from 22 to 421, the range highlighted between the markers.
    Image_clip = new QLabel(this);
    Image_clip->setObjectName("Image_clip");
    Image_clip->setGeometry(28, 358, 395, 5);
    // A QLabel paints its Window colour only with autoFillBackground on; without it the range
    // would not show as a blue bar.
    Image_clip->setAutoFillBackground(true);
    QPalette highlight = Image_clip->palette();
    highlight.setColor(QPalette::Window, QColor(40, 118, 212));
    Image_clip->setPalette(highlight);
    ZofButton_start = PictureButton(this, "clip/ZofButton_start", "Start marker", 22, 364);
    // The "clip/" prefix only serves the picture path, so the object name is reset to the bare
    // design name.
    ZofButton_start->setObjectName("ZofButton_start");
    ZofButoon_end = PictureButton(this, "clip/ZofButoon_end", "End marker", 421, 364);
    ZofButoon_end->setObjectName("ZofButoon_end");
    // Both markers share one mouse-down and one mouse-up handler, which must tell them apart by
    // sender. Each marker has its own mouse-move handler.
    for (TZofButton* marker : {ZofButton_start, ZofButoon_end}) {
        marker->resize(9, 13);
        marker->OnMouseDown = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
            ZofButton_startMouseDown(s, b, m, x, y);
        };
        marker->OnMouseUp = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
            ZofButton_startMouseUp(s, b, m, x, y);
        };
    }
    ZofButton_start->OnMouseMove = [this](QObject* s, Qt::KeyboardModifiers m, int x, int y) {
        ZofButton_startMouseMove(s, m, x, y);
    };
    ZofButoon_end->OnMouseMove = [this](QObject* s, Qt::KeyboardModifiers m, int x, int y) {
        ZofButoon_endMouseMove(s, m, x, y);
    };

    CreateTransportButtons(this, 22, 384);
    ZofButton_play1 = PictureButton(this, "clip/ZofButton_play1", "Play the range", 136, 384);
    ZofButton_play1->setObjectName("ZofButton_play1");
    ZofButton1 = PictureButton(this, "clip/ZofButton1", "Start at the player's position", 182, 384);
    ZofButton1->setObjectName("ZofButton1");
    ZofButton2 = PictureButton(this, "clip/ZofButton2", "End at the player's position", 216, 384);
    ZofButton2->setObjectName("ZofButton2");
    // These three start disabled, and nothing in this file enables them.
    for (TZofButton* b : {ZofButton_play1, ZofButton1, ZofButton2})
        b->setEnabled(false);
    ZofButton_play1->OnClick = [this](QObject* s) { ZofButton_play1Click(s); };
    ZofButton1->OnClick = [this](QObject* s) { ZofButton1Click(s); };
    ZofButton2->OnClick = [this](QObject* s) { ZofButton2Click(s); };

    Label1 = AddLabel(this, "Label1", "Start Time:", 22, 424, 76);
    Edit1 = new TSkinEdit("Edit1", this);
    Edit1->setGeometry(100, 422, 100, 22);
    // textChanged fires for text set by code as well as for typed text, so Edit1Change also runs
    // when the dialog fills the field. The edit itself is passed as the sender.
    QObject::connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(Edit1); });
    bsSkinButton1 = new TSkinButton("bsSkinButton1", "OK", this);
    bsSkinButton1->setGeometry(206, 422, 40, 22);
    bsSkinButton1->OnClick = [this](QObject* s) { bsSkinButton1Click(s); };
    Edit1->EnterButton = bsSkinButton1;

    Label2 = AddLabel(this, "Label2", "End Time:", 22, 452, 76);
    Edit2 = new TSkinEdit("Edit2", this);
    Edit2->setGeometry(100, 450, 100, 22);
    QObject::connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(Edit2); });
    bsSkinButton2 = new TSkinButton("bsSkinButton2", "OK", this);
    bsSkinButton2->setGeometry(206, 450, 40, 22);
    bsSkinButton2->OnClick = [this](QObject* s) { bsSkinButton2Click(s); };
    Edit2->EnterButton = bsSkinButton2;

    // The two small buttons grow to the right, toward "Reset", to show "OK" whole.
    WidenToCaption(*bsSkinButton1);
    WidenToCaption(*bsSkinButton2);

    bsSkinButton3 = new TSkinButton("bsSkinButton3", "Reset", this);
    bsSkinButton3->setGeometry(270, 422, 70, 22);
    bsSkinButton3->OnClick = [this](QObject* s) { bsSkinButton3Click(s); };
    Label4 = AddLabel(this, "Label4", "Length:", 270, 452, 50);
    // Starts as a zero length, in hours:minutes:seconds.milliseconds.
    Label3 = AddLabel(this, "Label3", "00:00:00.000", 322, 452, 100);

    Button_OK = new TSkinButton("Button_OK", "OK", this);
    Button_OK->setGeometry(266, 488, 78, 26);
    Button_OK->ModalResult = mrOk;
    Button_OK->setDefault(true);
    button_cancel = new TSkinButton("button_cancel", "Cancel", this);
    button_cancel->setGeometry(352, 488, 78, 26);
    button_cancel->ModalResult = mrCancel;
    // Cancel ends the dialog with mrCancel and also calls button_cancelClick.
    button_cancel->OnClick = [this](QObject* s) { button_cancelClick(s); };
}

}  // namespace tessaro
