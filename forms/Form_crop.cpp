/*
 * Builds the Crop dialog on the shared band-picture layout: the pictures first, then the four edge
 * spin edits bound to their change handlers, then two read-only size fields, then the shared
 * buttons. Each handler is virtual and empty here, for a derived dialog to override.
 */
#include "forms/Form_crop.h"

namespace tessaro {

TForm_cropLayout::TForm_cropLayout(QWidget* parent) : TBandPictureLayout(parent) { CreateComponents(); }

TForm_cropLayout::~TForm_cropLayout() = default;

void TForm_cropLayout::CreateComponents()
{
    CreatePictures("Form_crop", "Crop", 365);

    const auto label = [this](const char* name, const char* caption, int x, int y, int w) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 22);
        return l;
    };
    const auto edit = [this](const char* name, int x, int y) {
        auto* e = new TSkinSpinEdit(name, this);
        e->setGeometry(x, y, 70, 22);
        // A spin box clamps to its range, so 0..0 pins every edge at 0 until code widens the
        // range.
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
    // The size fields only show results: they are narrower, read-only, without step arrows, wide
    // enough for ±1000000, and have no change handler bound.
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

    CreateButtons(328);
}

}  // namespace tessaro
