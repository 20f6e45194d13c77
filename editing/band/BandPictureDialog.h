// What the effect and crop dialogs do alike around their band picture: a
// probe of their own on the task's file, the band on the source view, the
// first two pictures read at activation and two a tick while previewing, the
// band's scale and its place in the task, and the preview timer that follows
// "Preview". Each dialog is a TBandPictureForm over its layout and writes its
// own render.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "forms/BandPictureLayout.h"
#include "platform/core/Bitmap.h"
#include "rules/region/BandRegion.h"

namespace tessaro {

class TAVProbe;
struct TTree;

class TBandPictureDialog {
public:
    // Renders so far (a test's way to see that one ran).
    int RenderCount = 0;

    // At creation: the band on the source view, the probe and its libraries.
    void FormCreate(QObject* sender);
    void FormDestroy(QObject* sender);

protected:
    explicit TBandPictureDialog(TBandPictureLayout* form);
    virtual ~TBandPictureDialog();

    // The dialog's own render of the result view.
    virtual void RenderPreview() = 0;
    // While the user drags or resizes the band.
    virtual void RubberbandChanged() = 0;
    // The region the band marks now, in picture pixels (the crop dialog's
    // typed edges where they lead).
    virtual TPictureRegion RegionNow() const { return BandRegion(); }
    // The task's fields for this dialog's band.
    virtual TTaskBand BandOf(TTree& task) const = 0;

    // Opens the file and reads its first two pictures, the first kept in
    // Frame and shown in both views, and takes the band's scale; false when
    // the file has no video or no second picture.
    bool OpenPicture(const std::string& file);
    // Two pictures on, the first of them kept in into; false at a file that
    // yields none (the file then starts again).
    bool NextFramePair(TBitmap& into);
    // The last step of activation: the timer runs, or one render now.
    void StartPreview();
    // The timer runs exactly while "Preview" is checked.
    void FollowPreviewCheck();
    // A change renders at once unless the timer renders soon anyway.
    void RenderUnlessPreviewing();
    // A tick may read the next pictures.
    bool CanTick() const { return !Rendering && Probe; }
    void CloseBand();
    // The whole source view, in control pixels.
    TRect WholeView() const;
    // Where the band starts: the whole view for a task without a region,
    // else where the task keeps it.
    TRect StoredBand(TTree& task) const;
    // The region under the band: where the user's last move put it while
    // the band lies where that move left it, else the band's own.
    TPictureRegion BandRegion() const;
    // The band rounded into the task.
    void StoreView(TTree& task) const;
    // The scale and a region into the task.
    void StoreRegion(TTree& task, const TPictureRegion& region) const;

    // The picture read at activation, at the source's own size.
    TBitmap Frame;
    // Where the source view shows it and picture pixels per displayed pixel.
    TBandScale Scale;
    std::unique_ptr<TRubberbandLayer> Rubberband;
    std::unique_ptr<TAVProbe> Probe;
    bool Rendering = false;

private:
    // The layer's callbacks: a move keeps the region's size in picture pixels.
    void BandGrabbed();
    void BandDragged();

    TBandPictureLayout& form_;
    // What a move started from, when the band's region can move whole.
    std::optional<TPictureRegion> moveFrom_;
    // Where the last move left the band, and its region.
    struct TMovedBand {
        TFloatRect Band;
        TPictureRegion Region;
    };
    std::optional<TMovedBand> moved_;
};

// A band-picture dialog: its layout, the shared behaviour, and the handlers
// that are the same in both dialogs.
template <class TLayout>
class TBandPictureForm : public TLayout, public TBandPictureDialog {
public:
    ~TBandPictureForm() override { FormDestroy(this); }

    void PREVIEW_CHECKClick(QObject*) override { FollowPreviewCheck(); }
    void button_cancelClick(QObject*) override { this->Close(); }

protected:
    explicit TBandPictureForm(QWidget* parent) : TLayout(parent), TBandPictureDialog(this) { FormCreate(this); }
};

}  // namespace tessaro
