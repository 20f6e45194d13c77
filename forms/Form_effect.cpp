/*
 * Builds the Effect dialog: the shared pictures, a "Restore" button for the band, and a page
 * control with twelve effect pages made from one table. Each page holds a label, a spin edit, a
 * slider and its own "Restore" button. The table gives each page its design names, its slider
 * range and three member-function pointers. The loop fills Pages in table order and binds each
 * control to its row's handlers. The named fields are then set as aliases into Pages, so both ways
 * of reaching a control give the same widget.
 */
#include "forms/Form_effect.h"

#include <QWidget>

namespace tessaro {

TForm_effectLayout::TForm_effectLayout(QWidget* parent) : TBandPictureLayout(parent) { CreateComponents(); }

TForm_effectLayout::~TForm_effectLayout() = default;

void TForm_effectLayout::CreateComponents()
{
    CreatePictures("Form_effect", "Effect", 375);

    bsSkinButton6 = new TSkinButton("bsSkinButton6", "Restore", this);
    bsSkinButton6->setGeometry(112, 224, 80, 24);
    bsSkinButton6->OnClick = [this](QObject* s) { bsSkinButton6Click(s); };

    bsSkinPageControl1 = new TSkinPageControl("bsSkinPageControl1", this);
    bsSkinPageControl1->setGeometry(12, 254, 591, 76);
    using THandler = void (TForm_effectLayout::*)(QObject*);
    // One row per page: the captions, the design names, the slider's range, and the handlers for
    // the edit, the slider and "Restore".
    struct Row {
        const char* caption;
        const char* label;
        const char* edit;
        const char* slider;
        const char* restore;
        int min, max;
        THandler editChange, sliderChange, restoreClick;
    };
    using F = TForm_effectLayout;
    // Page order; the design names keep their numbers and their case.
    static const Row rows[12] = {
        {"Brightness", "Brightness：", "Edit1", "bsSkinSlider1", "bsSkinButton1", -255, 255, &F::Edit1Change,
         &F::bsSkinSlider1Change, &F::bsSkinButton1Click},
        {"Contrast", "Contrast：", "Edit3", "bsSkinSlider3", "bsSkinButton3", -255, 255, &F::Edit3Change,
         &F::bsSkinSlider3Change, &F::bsSkinButton3Click},
        {"Saturation", "Saturation：", "Edit4", "bsSkinSlider4", "bsSkinButton4", -255, 255, &F::Edit4Change,
         &F::bsSkinSlider4Change, &F::bsSkinButton4Click},
        {"Mosaic", "Mosaic：", "Edit2", "bsSkinSlider2", "bsSkinButton2", 0, 30, &F::Edit2Change,
         &F::bsSkinSlider2Change, &F::bsSkinButton2Click},
        {"Blur", "Blur：", "Edit5", "bsSkinSlider5", "bsSkinButton5", 0, 10, &F::Edit5Change, &F::bsSkinSlider5Change,
         &F::bsSkinButton5Click},
        {"Sharpen", "Sharpen：", "edit6", "bsSkinSlider6", "bsSkinButton7", 0, 10, &F::edit6Change,
         &F::bsSkinSlider6Change, &F::bsSkinButton7Click},
        {"Emboss", "Emboss：", "edit7", "bsSkinSlider7", "bsSkinButton8", 0, 10, &F::edit7Change,
         &F::bsSkinSlider7Change, &F::bsSkinButton8Click},
        {"Noise", "Noise：", "edit8", "bsSkinSlider8", "bsSkinButton9", 0, 255, &F::edit8Change,
         &F::bsSkinSlider8Change, &F::bsSkinButton9Click},
        {"Old Film", "Old Film：", "edit9", "bsSkinSlider9", "bsSkinButton10", 0, 30, &F::edit9Change,
         &F::bsSkinSlider9Change, &F::bsSkinButton10Click},
        {"Red", "Red：", "edit10", "bsSkinSlider10", "bsSkinButton11", -255, 255, &F::edit10Change,
         &F::bsSkinSlider10Change, &F::bsSkinButton11Click},
        {"Green", "Green：", "edit11", "bsSkinSlider11", "bsSkinButton12", -255, 255, &F::edit11Change,
         &F::bsSkinSlider11Change, &F::bsSkinButton12Click},
        {"Blue", "Blue：", "edit12", "bsSkinSlider12", "bsSkinButton13", -255, 255, &F::edit12Change,
         &F::bsSkinSlider12Change, &F::bsSkinButton13Click},
    };
    // Page i gets tab-sheet and label names numbered i + 1, but its other controls take the row's
    // design names. For i = 3 that gives bsSkinTabSheet4 and Label4 beside Edit2, bsSkinSlider2
    // and bsSkinButton2.
    for (size_t i = 0; i < 12; ++i) {
        const Row& r = rows[i];
        auto* page = new QWidget;
        page->setObjectName(QString("bsSkinTabSheet%1").arg(i + 1));
        TEffectPage& p = Pages[i];
        p.Label = new QLabel(QString::fromUtf8(r.label), page);
        p.Label->setObjectName(QString("Label%1").arg(i + 1));
        p.Label->setGeometry(10, 12, 90, 22);
        p.Edit = new TSkinSpinEdit(r.edit, page);
        p.Edit->setGeometry(100, 12, 60, 22);
        // The edit spans -255..255 on every page, while the slider takes the row's own range, such
        // as 0..30 for Mosaic.
        p.Edit->setRange(-255, 255);
        p.Edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Zero lies inside every row's slider range. The values are set before the handlers are
        // bound, so building the pages runs none of the handlers.
        p.Edit->setValue(0);
        p.Slider = new TSkinSlider(r.slider, page);
        p.Slider->setGeometry(172, 12, 300, 22);
        p.Slider->setRange(r.min, r.max);
        p.Slider->setValue(0);
        p.Restore = new TSkinButton(r.restore, "Restore", page);
        p.Restore->setGeometry(486, 10, 80, 26);
        // Calling a pointer to a virtual member through this dispatches to the derived class's
        // override, so the table can name the base's empty handlers.
        p.Slider->OnChange = [this, h = r.sliderChange](QObject* s) { (this->*h)(s); };
        p.Edit->OnChange = [this, h = r.editChange](QObject* s) { (this->*h)(s); };
        p.Restore->OnClick = [this, h = r.restoreClick](QObject* s) { (this->*h)(s); };
        bsSkinPageControl1->addTab(page, r.caption);
    }
    // The aliases follow the table's page order, not the design numbers: Edit2 is page 4 (Mosaic).
    // The page "Restore" buttons skip 6, which is the band's "Restore".
    Edit1 = Pages[0].Edit, Edit3 = Pages[1].Edit, Edit4 = Pages[2].Edit, Edit2 = Pages[3].Edit;
    Edit5 = Pages[4].Edit, edit6 = Pages[5].Edit, edit7 = Pages[6].Edit, edit8 = Pages[7].Edit;
    edit9 = Pages[8].Edit, edit10 = Pages[9].Edit, edit11 = Pages[10].Edit, edit12 = Pages[11].Edit;
    bsSkinSlider1 = Pages[0].Slider, bsSkinSlider3 = Pages[1].Slider, bsSkinSlider4 = Pages[2].Slider;
    bsSkinSlider2 = Pages[3].Slider, bsSkinSlider5 = Pages[4].Slider, bsSkinSlider6 = Pages[5].Slider;
    bsSkinSlider7 = Pages[6].Slider, bsSkinSlider8 = Pages[7].Slider, bsSkinSlider9 = Pages[8].Slider;
    bsSkinSlider10 = Pages[9].Slider, bsSkinSlider11 = Pages[10].Slider, bsSkinSlider12 = Pages[11].Slider;
    bsSkinButton1 = Pages[0].Restore, bsSkinButton3 = Pages[1].Restore, bsSkinButton4 = Pages[2].Restore;
    bsSkinButton2 = Pages[3].Restore, bsSkinButton5 = Pages[4].Restore, bsSkinButton7 = Pages[5].Restore;
    bsSkinButton8 = Pages[6].Restore, bsSkinButton9 = Pages[7].Restore, bsSkinButton10 = Pages[8].Restore;
    bsSkinButton11 = Pages[9].Restore, bsSkinButton12 = Pages[10].Restore, bsSkinButton13 = Pages[11].Restore;

    CreateButtons(338);
}

}  // namespace tessaro
