// The "Crop" dialog: the task's picture with a band marking the part kept,
// the cropped part beside it, the four edges as numbers and the size, and
// "Preview", "Default", OK and Cancel. The handlers live in
// editing/crop/CropDialog.cpp.
#pragma once

#include <QLabel>
#include <QTimer>

#include <memory>

#include "rules/region/BandRegion.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TAVProbe;

class TForm_crop : public TForm {
public:
    explicit TForm_crop(QWidget* parent = nullptr);
    ~TForm_crop() override;

    TPictureView* Image32;  // the source with the band
    TPictureView* Image;    // the cropped part
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    TSkinSpinEdit* edit1;  // "Left:"
    TSkinSpinEdit* edit2;  // "Right:"
    TSkinSpinEdit* edit3;  // "Top:"
    TSkinSpinEdit* edit4;  // "Bottom:"
    TSkinSpinEdit* edit_x;  // read-only: the cropped width
    TSkinSpinEdit* edit_y;  // read-only: the cropped height
    TSkinCheckBox* PREVIEW_CHECK;  // "Preview"
    TSkinButton* bsSkinButton14;   // "Default"
    TSkinButton* Button_OK;        // mrOk
    TSkinButton* button_cancel;    // mrCancel
    QTimer* Timer1;                // 50 ms, off at start

    void FormCreate(QObject* sender);
    void FormActivate(QObject* sender);
    void FormClose(QObject* sender);
    void FormDestroy(QObject* sender);
    void Button_OKClick(QObject* sender);
    void button_cancelClick(QObject* sender);
    void bsSkinButton14Click(QObject* sender);
    void PREVIEW_CHECKClick(QObject* sender);
    void Timer1Timer(QObject* sender);
    void edit1Change(QObject* sender);
    void edit2Change(QObject* sender);
    void edit3Change(QObject* sender);
    void edit4Change(QObject* sender);

    // The first picture at its own size; where Image32 shows it, in control
    // pixels; picture pixels per displayed pixel; the last render's rectangle.
    TBitmap CropFrame;
    TRect CropViewRect;
    double CropRatioX = 0, CropRatioY = 0;
    TPictureRegion CropRegion;
    // The band on Image32 that marks the part kept.
    std::unique_ptr<TRubberbandLayer> CropRubberband;
    bool CropRendering = false;
    int RenderCount = 0;

private:
    void CreateComponents();
    void RenderCropPreview();
    void RubberbandChanged();
    void EdgeTyped(TSkinSpinEdit* edit, TCropEdge edge, TSkinSpinEdit* opposite);
    void ShowEdges(const TPictureRegion& r);
    TPictureRegion TypedEdges() const;
    void PlaceBandOnView();
    TBandScale BandScale() const { return {CropViewRect, CropRatioX, CropRatioY}; }
    // Shows an edge unless the user is typing into its edit.
    void ShowEdge(TSkinSpinEdit* edit, int value);

    std::unique_ptr<TAVProbe> CropProbe;
    // The edits hold the crop in picture pixels; while they were typed last,
    // renders take them as they are instead of reading them back from the band.
    bool edgesTyped_ = false;
};

// Created at start-up with the other forms.
extern TForm_crop* Form_crop;

}  // namespace tessaro
