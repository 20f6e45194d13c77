// A button drawn from a picture strip of four equal slices side by side:
// 0 normal, 1 hover, 2 pressed, 3 disabled. With Ani it cross-fades from the
// normal to the hover slice (and back) in 10 ms steps as the pointer enters
// and leaves. Main thread only.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>

#include "platform/core/Bitmap.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

using TMouseMoveEvent = std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int x, int y)>;

class TZofButton : public QWidget {
public:
    enum Slice { sNormal = 0, sHover = 1, sPressed = 2, sDisabled = 3 };
    static constexpr int kDefaultSize = 105;
    static constexpr int kFadeInterval_ms = 10;
    static constexpr int kFadeStep = 10;

    explicit TZofButton(QWidget* owner, const QString& name = {});

    const QImage& Picture() const { return picture_; }
    // Copies the strip; a strip of positive size sizes the control to one
    // slice and switches Ani on.
    void SetPicture(const QImage& strip);
    bool Ani() const { return ani_; }
    void SetAni(bool ani) { ani_ = ani; }

    // The fade as it stands: level 0 (normal) to 255 (hover).
    int FadeLevel() const { return level_; }
    bool FadingIn() const { return fadingIn_; }
    bool FadingOut() const { return fadingOut_; }
    bool FadeTimerActive() const { return timer_.isActive(); }
    // One step of the fade; the timer calls it every 10 ms.
    void FadeTimerTick();

    // Each colour byte of Dst moves toward Src by Level/256 of the difference.
    static void BlendTowards(const TBitmap& src, TBitmap& dst, int level);

    // What the control shows now, at its device pixels.
    const QImage& Shown() const { return shown_; }

    TNotifyEvent OnClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

protected:
    // The normal slice when enabled, else the disabled one.
    void Paint();

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Slice at the control's device pixels (the strip's sharpest version, resampled).
    QImage SliceImage(int slice) const;
    void DrawSlice(int slice);
    void StopFade();

    QImage picture_;  // RGB888
    // The four slices at the device pixel ratio they were last made for.
    mutable std::array<QImage, 4> slices_;
    mutable qreal slicesRatio_ = 0;
    bool ani_ = false;
    int level_ = 0;
    bool fadingIn_ = false;
    bool fadingOut_ = false;
    TBitmap normalWork_;
    TBitmap hoverWork_;
    QTimer timer_;
    QImage shown_;
};

// Conversions between the strip's pixels and the 24-bit work bitmaps.
TBitmap ImageToBitmap(const QImage& image);
QImage BitmapToImage(const TBitmap& bitmap);

}  // namespace tessaro
