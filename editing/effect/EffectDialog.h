// The effect dialog's behaviour: the twelve effects of the task that
// CurrentTask points to and the region they apply to, with a live preview
// that runs the conversion's Old Film step and effect chain on the region.
#pragma once

#include <memory>

#include "editing/band/BandPictureDialog.h"
#include "forms/Form_effect.h"
#include "platform/core/FastDIB.h"
#include "rules/tasks/EffectValues.h"

namespace tessaro {

class TOverlaySource;

class TForm_effect : public TBandPictureForm<TForm_effectLayout> {
public:
    explicit TForm_effect(QWidget* parent = nullptr);
    ~TForm_effect() override;

    void FormActivate(QObject* sender) override;
    void FormClose(QObject* sender) override;
    void Button_OKClick(QObject* sender) override;
    void bsSkinButton14Click(QObject* sender) override;
    void bsSkinButton6Click(QObject* sender) override;
    void Timer1Timer(QObject* sender) override;
    // Each control's own handler; all twelve of a kind share one helper below.
    void bsSkinSlider1Change(QObject* sender) override;
    void bsSkinSlider2Change(QObject* sender) override;
    void bsSkinSlider3Change(QObject* sender) override;
    void bsSkinSlider4Change(QObject* sender) override;
    void bsSkinSlider5Change(QObject* sender) override;
    void bsSkinSlider6Change(QObject* sender) override;
    void bsSkinSlider7Change(QObject* sender) override;
    void bsSkinSlider8Change(QObject* sender) override;
    void bsSkinSlider9Change(QObject* sender) override;
    void bsSkinSlider10Change(QObject* sender) override;
    void bsSkinSlider11Change(QObject* sender) override;
    void bsSkinSlider12Change(QObject* sender) override;
    void Edit1Change(QObject* sender) override;
    void Edit2Change(QObject* sender) override;
    void Edit3Change(QObject* sender) override;
    void Edit4Change(QObject* sender) override;
    void Edit5Change(QObject* sender) override;
    void edit6Change(QObject* sender) override;
    void edit7Change(QObject* sender) override;
    void edit8Change(QObject* sender) override;
    void edit9Change(QObject* sender) override;
    void edit10Change(QObject* sender) override;
    void edit11Change(QObject* sender) override;
    void edit12Change(QObject* sender) override;
    void bsSkinButton1Click(QObject* sender) override;
    void bsSkinButton2Click(QObject* sender) override;
    void bsSkinButton3Click(QObject* sender) override;
    void bsSkinButton4Click(QObject* sender) override;
    void bsSkinButton5Click(QObject* sender) override;
    void bsSkinButton7Click(QObject* sender) override;
    void bsSkinButton8Click(QObject* sender) override;
    void bsSkinButton9Click(QObject* sender) override;
    void bsSkinButton10Click(QObject* sender) override;
    void bsSkinButton11Click(QObject* sender) override;
    void bsSkinButton12Click(QObject* sender) override;
    void bsSkinButton13Click(QObject* sender) override;

    // The picture shown, at the source's own size (each tick reads the next);
    // where Image32 shows it, in control pixels; picture pixels per displayed
    // pixel; the last render's region; the band on Image32 that marks it.
    TBitmap& EffectFrame = Frame;
    TFastDIB EffectDib;
    TRect& EffectViewRect = Scale.View;
    double& EffectRatioX = Scale.RatioX;
    double& EffectRatioY = Scale.RatioY;
    TPictureRegion EffectRegion;
    std::unique_ptr<TRubberbandLayer>& EffectRubberband = Rubberband;
    bool EffectActive = false;
    bool& EffectRendering = Rendering;

private:
    void RenderPreview() override { RenderEffectPreview(); }
    TTaskBand BandOf(TTree& task) const override;
    // The page of one of its controls.
    int PageOf(QObject* control) const;
    // What every slider, edit and "Restore" of a page does.
    void SliderChange(QObject* slider);
    void EditChange(QObject* edit);
    void RestoreClick(QObject* restore);
    TEffectValues SliderValues() const;
    void ShowTaskValues();
    void RebuildOldFilmLines();
    void RenderEffectPreview();
    void RubberbandChanged() override;
    void TakeTaskView();
    void GiveBackTaskView();

    std::unique_ptr<TAVProbe>& EffectProbe = Probe;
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
