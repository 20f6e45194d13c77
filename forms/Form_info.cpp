/*
 * Builds the information dialog: a bold heading for each group and, under it, a caption and a
 * read-only edit for each fact, all on one column grid, plus "Open", OK and Cancel. Activation is
 * bound to FormActivate, and both close and hide are bound to FormClose.
 */
#include "forms/Form_info.h"

#include <QFont>

#include "platform/ui/ModalResult.h"

namespace tessaro {

// Null until start-up creates the form.
TForm_info* Form_info = nullptr;

namespace {

// Captions start at x 24 and edits at x 150. A caption is 150 − 24 − 6 = 120 wide, which leaves a
// 6-pixel gap, and headings sit 8 pixels left of the captions.
constexpr int kCaptionX = 24;
constexpr int kEditX = 150;
constexpr int kEditWidth = 308;

void AddHeading(QWidget* parent, const QString& caption, int y)
{
    auto* heading = new QLabel(caption, parent);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setGeometry(kCaptionX - 8, y, 200, 22);
}

TSkinEdit* AddField(QWidget* parent, const char* name, const QString& caption, int y, int width = kEditWidth)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(kCaptionX, y, kEditX - kCaptionX - 6, 22);
    auto* edit = new TSkinEdit(name, parent);
    edit->setGeometry(kEditX, y, width, 22);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

TForm_info::TForm_info(QWidget* parent) : TForm(parent) { CreateComponents(); }

void TForm_info::CreateComponents()
{
    setObjectName("Form_info");
    setWindowTitle("Information");
    setFixedSize(482, 550);
    // No border icons: OK and Cancel end it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    OnActivate = [this](QObject* s) { FormActivate(s); };
    OnClose = [this](QObject* s) { FormClose(s); };
    // OK and Cancel end the dialog by their modal result, without a close.
    OnHide = [this](QObject* s) { FormClose(s); };

    AddHeading(this, "File", 12);
    Edit1 = AddField(this, "Edit1", "File Name:", 40);
    // The folder edit is 70 pixels narrower, so 238 wide. "Open" is 64 wide, with its right edge
    // at 150 + 308 = 458, the edits' right edge, leaving 6 pixels between the folder edit and the
    // button.
    edit4 = AddField(this, "edit4", "Folder:", 70, kEditWidth - 70);
    bsSkinButton1 = new TSkinButton("bsSkinButton1", "Open", this);
    bsSkinButton1->setGeometry(kEditX + kEditWidth - 64, 69, 64, 24);
    bsSkinButton1->OnClick = [this](QObject* s) { bsSkinButton1Click(s); };
    Edit2 = AddField(this, "Edit2", "Duration:", 100);
    Edit3 = AddField(this, "Edit3", "Bit Rate:", 130);
    edit5 = AddField(this, "edit5", "File Size:", 160);
    edit6 = AddField(this, "edit6", "Created:", 190);

    AddHeading(this, "Video", 226);
    edit7 = AddField(this, "edit7", "Codec:", 254);
    edit8 = AddField(this, "edit8", "Frame Size:", 284);
    edit9 = AddField(this, "edit9", "Frame Rate:", 314);

    AddHeading(this, "Audio", 350);
    edit10 = AddField(this, "edit10", "Codec:", 378);
    edit11 = AddField(this, "edit11", "Bit Rate:", 408);
    edit12 = AddField(this, "edit12", "Sample Rate:", 438);
    edit13 = AddField(this, "edit13", "Channels:", 468);

    // OK and Cancel also end at x 458. Cancel has only its modal result and no click handler.
    Button_OK = new TSkinButton("Button_OK", "OK", this);
    Button_OK->setGeometry(272, 510, 90, 26);
    Button_OK->ModalResult = mrOk;
    Button_OK->setDefault(true);
    bsSkinButton2 = new TSkinButton("bsSkinButton2", "Cancel", this);
    bsSkinButton2->setGeometry(368, 510, 90, 26);
    bsSkinButton2->ModalResult = mrCancel;
}

}  // namespace tessaro
