// The "Effect" dialog: the task's picture with a band marking the effect
// region, the processed result beside it, one page per effect with its edit,
// slider and "Restore", and "Preview", "Default", OK and Cancel. The
// handlers live in editing/effect/EffectDialog.cpp.
#pragma once

#include <QLabel>
#include <QTimer>

#include <array>
#include <memory>

#include "platform/core/FastDIB.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/SkinControls.h"
#include "rules/region/BandRegion.h"
#include "rules/tasks/EffectValues.h"
#include "rules/tasks/TTree.h"

namespace tessaro {

class TAVProbe;
class TOverlaySource;

class TForm_effect : public TForm {
public:
    explicit TForm_effect(QWidget* parent = nullptr);
    ~TForm_effect() override;

    TPictureView* Image32;  // the source with the band
    TPictureView* Image;    // the result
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
    TSkinButton* bsSkinButton6;   // "Restore": the band over the whole view
    TSkinCheckBox* PREVIEW_CHECK;  // "Preview"
    TSkinButton* bsSkinButton14;  // "Default"
    TSkinButton* Button_OK;       // mrOk
    TSkinButton* button_cancel;   // mrCancel
    QTimer* Timer1;               // 50 ms, off at start

    void FormCreate(QObject* sender);
    void FormActivate(QObject* sender);
    void FormClose(QObject* sender);
    void FormDestroy(QObject* sender);
    void Button_OKClick(QObject* sender);
    void button_cancelClick(QObject* sender);
    void bsSkinButton14Click(QObject* sender);
    void bsSkinButton6Click(QObject* sender);
    void PREVIEW_CHECKClick(QObject* sender);
    void Timer1Timer(QObject* sender);
    // Each page's slider, edit and "Restore" (the design names); all twelve
    // of a kind share one helper below.
    void bsSkinSlider1Change(QObject* sender);
    void bsSkinSlider2Change(QObject* sender);
    void bsSkinSlider3Change(QObject* sender);
    void bsSkinSlider4Change(QObject* sender);
    void bsSkinSlider5Change(QObject* sender);
    void bsSkinSlider6Change(QObject* sender);
    void bsSkinSlider7Change(QObject* sender);
    void bsSkinSlider8Change(QObject* sender);
    void bsSkinSlider9Change(QObject* sender);
    void bsSkinSlider10Change(QObject* sender);
    void bsSkinSlider11Change(QObject* sender);
    void bsSkinSlider12Change(QObject* sender);
    void Edit1Change(QObject* sender);
    void Edit2Change(QObject* sender);
    void Edit3Change(QObject* sender);
    void Edit4Change(QObject* sender);
    void Edit5Change(QObject* sender);
    void edit6Change(QObject* sender);
    void edit7Change(QObject* sender);
    void edit8Change(QObject* sender);
    void edit9Change(QObject* sender);
    void edit10Change(QObject* sender);
    void edit11Change(QObject* sender);
    void edit12Change(QObject* sender);
    void bsSkinButton1Click(QObject* sender);
    void bsSkinButton2Click(QObject* sender);
    void bsSkinButton3Click(QObject* sender);
    void bsSkinButton4Click(QObject* sender);
    void bsSkinButton5Click(QObject* sender);
    void bsSkinButton7Click(QObject* sender);
    void bsSkinButton8Click(QObject* sender);
    void bsSkinButton9Click(QObject* sender);
    void bsSkinButton10Click(QObject* sender);
    void bsSkinButton11Click(QObject* sender);
    void bsSkinButton12Click(QObject* sender);
    void bsSkinButton13Click(QObject* sender);

    // The picture shown, at the source's own size; where Image32 shows it, in
    // control pixels; picture pixels per displayed pixel; the last render's region.
    TBitmap EffectFrame;
    TFastDIB EffectDib;
    TRect EffectViewRect;
    double EffectRatioX = 0, EffectRatioY = 0;
    TPictureRegion EffectRegion;
    // The band on Image32 that marks the effect region.
    std::unique_ptr<TRubberbandLayer> EffectRubberband;
    bool EffectActive = false;
    bool EffectRendering = false;
    // Renders so far (a test's way to see that one ran).
    int RenderCount = 0;

private:
    void CreateComponents();
    // The page of one of its controls.
    int PageOf(QObject* control) const;
    // What every slider, edit and "Restore" of a page does.
    void SliderChange(QObject* slider);
    void EditChange(QObject* edit);
    void RestoreClick(QObject* restore);
    TBandScale BandScale() const { return {EffectViewRect, EffectRatioX, EffectRatioY}; }
    TEffectValues SliderValues() const;
    void RebuildOldFilmLines();
    void RenderEffectPreview();
    void RubberbandChanged();
    // Two pictures on, the second kept in EffectFrame; false at a file that yields none.
    bool NextFramePair();

    std::unique_ptr<TAVProbe> EffectProbe;
    std::unique_ptr<TOverlaySource> overlay_;
    // What the renders may change in the task, taken at activation for Cancel.
    struct TTaskView {
        bool WholeFrame = false;
        int32_t ViewLeft = 0, ViewTop = 0, ViewRight = 0, ViewBottom = 0;
        int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    } atActivation_;
    bool snapshotTaken_ = false;
    bool closingWithOk_ = false;
};

// Created at start-up with the other forms.
extern TForm_effect* Form_effect;

}  // namespace tessaro
