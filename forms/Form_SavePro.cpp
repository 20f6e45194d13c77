/*
 * Builds the fixed 330 by 118 "Save Profile As" prompt: a label, the name edit, and OK and Cancel,
 * which close it with mrOk and mrCancel and have no click handlers.
 */
#include "forms/Form_SavePro.h"

#include "platform/ui/ModalResult.h"

namespace tessaro {

TForm_SavePro::TForm_SavePro(QWidget* parent) : TForm(parent)
{
    setObjectName("Form_SavePro");
    setWindowTitle("Save Profile As");
    // No caption buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(330, 118);
    // FormShow runs on every showing, not just once at creation.
    OnShow = [this](QObject* s) { FormShow(s); };

    Label1 = new QLabel("Please enter the name:", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(16, 14, 298, 18);

    Edit1 = new TSkinEdit("Edit1", this);
    Edit1->setGeometry(16, 38, 298, 24);

    Button_OK = new TSkinButton("Button_OK", "OK", this);
    Button_OK->setGeometry(148, 78, 78, 26);
    Button_OK->ModalResult = mrOk;
    Button_OK->setDefault(true);

    bsSkinButton2 = new TSkinButton("bsSkinButton2", "Cancel", this);
    bsSkinButton2->setGeometry(236, 78, 78, 26);
    bsSkinButton2->ModalResult = mrCancel;
}

}  // namespace tessaro
