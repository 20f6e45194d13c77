// The crop dialog's behaviour: the part of the picture that the task that
// CurrentTask points to keeps, as a band on the source view and as four
// typed edges in picture pixels, with the cropped part previewed.
#pragma once

#include "editing/band/BandPictureDialog.h"
#include "forms/Form_crop.h"

namespace tessaro {

class TForm_crop : public TBandPictureForm<TForm_cropLayout> {
public:
    explicit TForm_crop(QWidget* parent = nullptr);

    void FormActivate(QObject* sender) override;
    void FormClose(QObject* sender) override;
    void Button_OKClick(QObject* sender) override;
    void bsSkinButton14Click(QObject* sender) override;
    void Timer1Timer(QObject* sender) override;
    void edit1Change(QObject* sender) override;
    void edit2Change(QObject* sender) override;
    void edit3Change(QObject* sender) override;
    void edit4Change(QObject* sender) override;

    // The size of the part kept, as the dialog shows it.
    int CroppedWidth() const { return edit_x->value(); }
    int CroppedHeight() const { return edit_y->value(); }

    // The first picture at its own size; where Image32 shows it, in control
    // pixels; picture pixels per displayed pixel; the last render's rectangle;
    // the band on Image32 that marks the part kept.
    TBitmap& CropFrame = Frame;
    TRect& CropViewRect = Scale.View;
    double& CropRatioX = Scale.RatioX;
    double& CropRatioY = Scale.RatioY;
    TPictureRegion CropRegion;
    std::unique_ptr<TRubberbandLayer>& CropRubberband = Rubberband;
    bool& CropRendering = Rendering;

private:
    void RenderPreview() override { RenderCropPreview(); }
    TTaskBand BandOf(TTree& task) const override;
    void RenderCropPreview();
    void RubberbandChanged() override;
    TPictureRegion RegionNow() const override;
    void EdgeTyped(TSkinSpinEdit* edit, TCropEdge edge, TSkinSpinEdit* opposite);
    void LimitEdges();
    void ShowEdges(const TPictureRegion& r);
    void ShowSize(const TPictureRegion& r);
    TPictureRegion TypedEdges() const;
    void PlaceBandOnView();
    void StoreEdges(TTree& task) const;
    // Shows an edge unless the user is typing into its edit.
    void ShowEdge(TSkinSpinEdit* edit, int value);

    std::unique_ptr<TAVProbe>& CropProbe = Probe;
    // The edits hold the crop in picture pixels; while they were typed last,
    // renders take them as they are instead of reading them back from the band.
    bool edgesTyped_ = false;
};

// Created at start-up with the other forms.
extern TForm_crop* Form_crop;

}  // namespace tessaro
