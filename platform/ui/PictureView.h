// A picture view: the picture centred and scaled to fit with nearest-neighbour
// sampling on a black background, optionally carrying a selection band that
// the user moves by dragging its inside and resizes by its eight handles.
// The band lives in control pixels, unrounded, as the dialogs place it; a
// dialog holds it as a rubber band layer of its own (TRubberbandLayer).
#pragma once

#include <QWidget>

#include <functional>

#include "platform/core/Bitmap.h"
#include "platform/core/PictureFit.h"

namespace tessaro {

class TPictureView : public QWidget {
public:
    TPictureView(const QString& name, QWidget* parent);

    // The picture shown; call Changed after drawing into it.
    TBitmap& Bitmap() { return bitmap_; }
    const TBitmap& Bitmap() const { return bitmap_; }
    void Changed() { update(); }
    // Where the picture shows, in control pixels.
    TRect ViewRect() const;

    // A view with a band shows it and lets the user drag it.
    void SetBandVisible(bool visible);
    bool BandVisible() const { return bandVisible_; }
    const TFloatRect& Band() const { return band_; }
    // Placing the band from code reports nothing.
    void SetBand(const TFloatRect& band);
    // Raised when the user takes hold of the band (its inside or a handle).
    std::function<void()> OnBandGrabbed;
    // Raised at every step of a drag or resize by the user.
    std::function<void()> OnBandChanged;
    // During a drag: whether it moves the band (its inside was taken) rather
    // than resizing it, and how far the pointer has gone since it was taken,
    // in control pixels.
    bool BandMoving() const { return grab_.left && grab_.right; }
    double DragX() const { return dragX_; }
    double DragY() const { return dragY_; }

    // Half the size of a handle square; a press this close to a handle grabs it.
    static constexpr int kHandleReach = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Which edges a grab moves: all four for a move.
    struct TGrab {
        bool left = false, top = false, right = false, bottom = false;
        bool Any() const { return left || top || right || bottom; }
    };
    TGrab GrabAt(QPointF p) const;
    void UpdateCursor(const TGrab& grab);

    TBitmap bitmap_;
    bool bandVisible_ = false;
    TFloatRect band_;
    TGrab grab_;
    QPointF grabStart_;
    TFloatRect bandAtGrab_;
    double dragX_ = 0, dragY_ = 0;
};

// The band of a picture view as the layer a dialog creates on it: creating it
// shows the band with the four-way move cursor and makes Resizing the band's
// change callback (and Grabbed the callback of the user taking hold of it).
// It lives no longer than its view.
class TRubberbandLayer {
public:
    TRubberbandLayer(TPictureView& view, std::function<void()> resizing, std::function<void()> grabbed = {});

    // Where the band lies, in control pixels, unrounded; placing it reports nothing.
    const TFloatRect& Location() const { return view_.Band(); }
    void SetLocation(const TFloatRect& location) { view_.SetBand(location); }
    // The drag under way, as the view reports it.
    bool Moving() const { return view_.BandMoving(); }
    double DragX() const { return view_.DragX(); }
    double DragY() const { return view_.DragY(); }

private:
    TPictureView& view_;
};

}  // namespace tessaro
