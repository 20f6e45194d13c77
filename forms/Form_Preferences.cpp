/*
 * Builds the preferences dialog's fixed 470 by 440 layout, wires each control's change or click to
 * its handler, and then runs FormCreate from the constructor. That order matters: FormCreate fills
 * the controls from the saved settings, so they must exist first. The two browse buttons get their
 * pictures from four-slice strips through SetPictureOf; the remaining controls are skinned widgets
 * placed at absolute coordinates.
 */
#include "forms/Form_Preferences.h"

#include <QImage>
#include <QPixmap>

#include "platform/ui/ModalResult.h"
#include "resources/ProgramPictures.h"

namespace tessaro {

// Null until the dialog is created at start-up.
TForm_Preferences* Form_Preferences = nullptr;

namespace {

// The strip holds four slices side by side, and the leftmost quarter is the normal one: a
// 112-pixel-wide strip gives a 28-pixel slice. Keeping the strip's device pixel ratio makes a
// sharper strip draw at the same logical size.
QPixmap NormalSlice(const QImage& strip)
{
    QPixmap slice = QPixmap::fromImage(strip.copy(0, 0, strip.width() / 4, strip.height()));
    slice.setDevicePixelRatio(strip.devicePixelRatio());
    return slice;
}

// The picture buttons show the normal slice of their four-slice strip, the
// sharper strip's too for scaled displays.
void SetPictureOf(TSkinButton* button, const QString& picture)
{
    const QImage strip = ProgramPicture(picture);
    // With no picture found, the button keeps its "..." caption.
    if (strip.isNull())
        return;
    QIcon icon(NormalSlice(strip));
    // The sharper picture is added to the icon only when it comes back at a different device pixel
    // ratio from the strip; otherwise the icon holds the normal slice alone.
    const QImage sharp = ProgramPictureFor(strip, 2);
    if (sharp.devicePixelRatio() != strip.devicePixelRatio())
        icon.addPixmap(NormalSlice(sharp));
    // The caption is cleared so that only the icon shows, one slice wide and the strip's full
    // height.
    button->setText({});
    button->setIcon(icon);
    button->setIconSize(QSize(strip.width() / 4, strip.height()));
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& caption, int x, int y, int w)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(x, y, w, 22);
    return label;
}

}  // namespace

TForm_Preferences::TForm_Preferences(QWidget* parent) : TForm(parent)
{
    CreateComponents();
    // FormCreate runs only after every control exists, since it fills them.
    FormCreate(this);
}

void TForm_Preferences::CreateComponents()
{
    setObjectName("Form_Preferences");
    setWindowTitle("Preferences");
    setFixedSize(470, 440);
    // The close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    OnActivate = [this](QObject* s) { FormActivate(s); };

    Label1 = AddLabel(this, "Label1", "After Done:", 16, 14, 110);
    ComboBox1 = new TSkinComboBox("ComboBox1", this);
    ComboBox1->setGeometry(130, 14, 320, 22);
    // Six entries, indices 0 to 5, the range CheckAfterDoneItem takes.
    ComboBox1->addItems({"No Action", "Exit", "Open Destination Folder",
                         "Exit and Open Destinaltion Folder", "Restart Computer", "Shut Down"});
    ComboBox1->OnChange = [this](QObject* s) { ComboBox1Change(s); };

    grpPriority = new TSkinRadioGroup("grpPriority", "Thread Priority", this);
    grpPriority->setGeometry(16, 48, 434, 52);
    grpPriority->SetItems({"Idle", "Lowest", "Lower", "Normal", "Higher", "Highest"});
    grpPriority->OnClick = [this](QObject* s) { grpPriorityClick(s); };

    Label2 = AddLabel(this, "Label2", "Snapshot Folder:", 16, 114, 110);
    Edit2 = new TSkinEdit("Edit2", this);
    Edit2->setGeometry(130, 114, 226, 22);
    // Read-only, so the folder cannot be typed in; the "..." and "Open" buttons beside it have
    // their own handlers.
    Edit2->setReadOnly(true);
    Edit2->OnChange = [this](QObject* s) { Edit2Change(s); };
    ZofButton1 = new TSkinButton("ZofButton1", "...", this);
    ZofButton1->setGeometry(360, 114, 28, 22);
    SetPictureOf(ZofButton1, "buttons/preferences/ZofButton1");
    ZofButton1->OnClick = [this](QObject* s) { ZofButton1Click(s); };
    bsSkinButton4 = new TSkinButton("bsSkinButton4", "Open", this);
    bsSkinButton4->setGeometry(392, 114, 58, 22);
    bsSkinButton4->OnClick = [this](QObject* s) { bsSkinButton4Click(s); };

    Label3 = AddLabel(this, "Label3", "Format:", 16, 146, 110);
    ComboBox2 = new TSkinComboBox("ComboBox2", this);
    ComboBox2->setGeometry(130, 146, 320, 22);
    ComboBox2->addItems({"JPEG (High Quality)", "Windows Bitmap BMP", "Tagged Graphics TGA",
                         "Tagged Image File Format TIFF", "Graphics Interchange Format GIF ",
                         "Portable Network Graphic PNG"});
    ComboBox2->OnChange = [this](QObject* s) { ComboBox2Change(s); };

    Label4 = AddLabel(this, "Label4", "Statistics:", 16, 178, 110);
    Edit4 = new TSkinSpinEdit("Edit4", this);
    Edit4->setGeometry(130, 178, 120, 22);
    // Read-only and without step arrows, so the user cannot change the count here; "Zero" beside
    // it has its own handler.
    Edit4->setReadOnly(true);
    Edit4->setButtonSymbols(QAbstractSpinBox::NoButtons);
    Edit4->OnChange = [this](QObject* s) { Edit4Change(s); };
    bsSkinButton1 = new TSkinButton("bsSkinButton1", "Zero", this);
    bsSkinButton1->setGeometry(256, 178, 58, 22);
    bsSkinButton1->OnClick = [this](QObject* s) { bsSkinButton1Click(s); };

    Sound_complete =
        new TSkinCheckBox("Sound_complete", "Play sound then the conversion finished.", this);
    Sound_complete->setGeometry(16, 214, 434, 22);
    Sound_complete->OnClick = [this](QObject* s) { Sound_completeClick(s); };
    Edit3 = new TSkinEdit("Edit3", this);
    Edit3->setGeometry(34, 242, 384, 22);
    Edit3->setReadOnly(true);
    Edit3->OnChange = [this](QObject* s) { Edit3Change(s); };
    ZofButton2 = new TSkinButton("ZofButton2", "...", this);
    ZofButton2->setGeometry(422, 242, 28, 22);
    SetPictureOf(ZofButton2, "buttons/preferences/ZofButton2");
    ZofButton2->OnClick = [this](QObject* s) { ZofButton2Click(s); };

    Label5 = AddLabel(this, "Label5", "Mode:", 16, 280, 110);
    // A panel of their own, so that the two buttons form one exclusive pair.
    ClipPanel = new QWidget(this);
    ClipPanel->setObjectName("ClipPanel");
    ClipPanel->setGeometry(130, 280, 320, 22);
    Clip_1 = new TSkinRadioButton("Clip_1", "Accuracy", ClipPanel);
    Clip_1->setGeometry(0, 0, 120, 22);
    Clip_1->OnClick = [this](QObject* s) { Clip_1Click(s); };
    Clip_2 = new TSkinRadioButton("Clip_2", "Speed", ClipPanel);
    Clip_2->setGeometry(130, 0, 120, 22);
    // Both radio buttons call Clip_1Click, so a single handler serves the pair.
    Clip_2->OnClick = [this](QObject* s) { Clip_1Click(s); };

    update_check = new TSkinCheckBox("update_check", "Check for updates automatically:", this);
    update_check->setGeometry(16, 318, 250, 22);
    update_check->OnClick = [this](QObject* s) { update_checkClick(s); };
    ComboBox3 = new TSkinComboBox("ComboBox3", this);
    ComboBox3->setGeometry(270, 318, 180, 22);
    ComboBox3->addItems({"Every Day", "Every Week", "Every Month"});
    ComboBox3->OnChange = [this](QObject* s) { ComboBox3Change(s); };
    Button_now = new TSkinButton("Button_now", "Update Now", this);
    Button_now->setGeometry(350, 348, 100, 26);
    Button_now->OnClick = [this](QObject* s) { Button_nowClick(s); };

    DefaultButton = new TSkinButton("DefaultButton", "Default", this);
    DefaultButton->setGeometry(16, 398, 90, 26);
    // Default has no modal result, so pressing it leaves the dialog open.
    DefaultButton->OnClick = [this](QObject* s) { DefaultButtonClick(s); };
    Button_OK = new TSkinButton("Button_OK", "OK", this);
    Button_OK->setGeometry(264, 398, 90, 26);
    // OK closes the dialog only through its modal result; it has no click handler.
    Button_OK->ModalResult = mrOk;
    Button_OK->setDefault(true);
    button_cancel = new TSkinButton("button_cancel", "Cancel", this);
    button_cancel->setGeometry(360, 398, 90, 26);
    // Cancel runs button_cancelClick as well as closing the dialog with mrCancel.
    button_cancel->OnClick = [this](QObject* s) { button_cancelClick(s); };
    button_cancel->ModalResult = mrCancel;
    button_cancel->Cancel = true;
}

}  // namespace tessaro
