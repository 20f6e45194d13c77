// The "Effect" dialog: the task's picture with a band marking the effect
// region, the processed result beside it, one page per effect with its edit,
// slider and "Restore", and "Preview", "Default", OK and Cancel. The
// handlers live in editing/effect/EffectDialog.cpp.
#pragma once

#include <QLabel>
#include <QTimer>

#include <array>
#include <memory>

#include "app/tasks/TTree.h"
#include "editing/pipeline/FrameEffects.h"
#include "editing/region/BandRegion.h"
#include "platform/core/FastDIB.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/SkinControls.h"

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
    // Any of the twelve, told apart by sender.
    void SliderChange(QObject* sender);
    void EditChange(QObject* sender);
    void RestoreClick(QObject* sender);

    // The picture shown, at the source's own size, and the last render's region.
    TBitmap EffectFrame;
    TFastDIB EffectDib;
    TBandScale EffectScale;
    TPictureRegion EffectRegion;
    bool EffectActive = false;
    bool EffectRendering = false;
    // Renders so far (a test's way to see that one ran).
    int RenderCount = 0;

private:
    void CreateComponents();
    int PageOf(QObject* sender) const;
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
