// The "Effect" dialog's layout: the task's picture with a band marking the
// effect region, the processed result beside it, one page per effect with its
// edit, slider and "Restore", and "Preview", "Default", OK and Cancel. The
// handlers are written by TForm_effect (editing/effect/EffectDialog.h).
#pragma once

#include <QLabel>

#include <array>

#include "forms/BandPictureLayout.h"

namespace tessaro {

class TForm_effectLayout : public TBandPictureLayout {
public:
    explicit TForm_effectLayout(QWidget* parent = nullptr);
    ~TForm_effectLayout() override;

    TSkinPageControl* bsSkinPageControl1;
    // The twelve effects in page order, each with its design names.
    struct TEffectPage {
        QLabel* Label;
        TSkinSpinEdit* Edit;
        TSkinSlider* Slider;
        TSkinButton* Restore;
    };
    std::array<TEffectPage, 12> Pages{};
    TSkinSpinEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *edit6, *edit7, *edit8, *edit9, *edit10, *edit11,
        *edit12;
    TSkinSlider *bsSkinSlider1, *bsSkinSlider2, *bsSkinSlider3, *bsSkinSlider4, *bsSkinSlider5, *bsSkinSlider6,
        *bsSkinSlider7, *bsSkinSlider8, *bsSkinSlider9, *bsSkinSlider10, *bsSkinSlider11, *bsSkinSlider12;
    // The pages' "Restore" buttons.
    TSkinButton *bsSkinButton1, *bsSkinButton2, *bsSkinButton3, *bsSkinButton4, *bsSkinButton5, *bsSkinButton7,
        *bsSkinButton8, *bsSkinButton9, *bsSkinButton10, *bsSkinButton11, *bsSkinButton12, *bsSkinButton13;
    TSkinButton* bsSkinButton6;  // "Restore": the band over the whole view

    virtual void bsSkinButton6Click(QObject* sender) {}
    // Each page's slider, edit and "Restore" (the design names).
    virtual void bsSkinSlider1Change(QObject* sender) {}
    virtual void bsSkinSlider2Change(QObject* sender) {}
    virtual void bsSkinSlider3Change(QObject* sender) {}
    virtual void bsSkinSlider4Change(QObject* sender) {}
    virtual void bsSkinSlider5Change(QObject* sender) {}
    virtual void bsSkinSlider6Change(QObject* sender) {}
    virtual void bsSkinSlider7Change(QObject* sender) {}
    virtual void bsSkinSlider8Change(QObject* sender) {}
    virtual void bsSkinSlider9Change(QObject* sender) {}
    virtual void bsSkinSlider10Change(QObject* sender) {}
    virtual void bsSkinSlider11Change(QObject* sender) {}
    virtual void bsSkinSlider12Change(QObject* sender) {}
    virtual void Edit1Change(QObject* sender) {}
    virtual void Edit2Change(QObject* sender) {}
    virtual void Edit3Change(QObject* sender) {}
    virtual void Edit4Change(QObject* sender) {}
    virtual void Edit5Change(QObject* sender) {}
    virtual void edit6Change(QObject* sender) {}
    virtual void edit7Change(QObject* sender) {}
    virtual void edit8Change(QObject* sender) {}
    virtual void edit9Change(QObject* sender) {}
    virtual void edit10Change(QObject* sender) {}
    virtual void edit11Change(QObject* sender) {}
    virtual void edit12Change(QObject* sender) {}
    virtual void bsSkinButton1Click(QObject* sender) {}
    virtual void bsSkinButton2Click(QObject* sender) {}
    virtual void bsSkinButton3Click(QObject* sender) {}
    virtual void bsSkinButton4Click(QObject* sender) {}
    virtual void bsSkinButton5Click(QObject* sender) {}
    virtual void bsSkinButton7Click(QObject* sender) {}
    virtual void bsSkinButton8Click(QObject* sender) {}
    virtual void bsSkinButton9Click(QObject* sender) {}
    virtual void bsSkinButton10Click(QObject* sender) {}
    virtual void bsSkinButton11Click(QObject* sender) {}
    virtual void bsSkinButton12Click(QObject* sender) {}
    virtual void bsSkinButton13Click(QObject* sender) {}

private:
    void CreateComponents();
};

}  // namespace tessaro
