/*
 * Shows one slice of a four-slice picture strip and cross-fades between its normal and hover
 * slices. SetPicture stores the strip as RGB888 and clears the slice cache, and SliceImage
 * rebuilds all four slices whenever the device pixel ratio differs from the one they were made
 * for. While a fade runs, the timer calls FadeTimerTick, which copies both slices into work
 * bitmaps, blends the hover bitmap into the normal one by level_ through the shared table, and
 * shows the result. Pointer, press and enable events start, stop or override the fade, then call
 * the owner's handlers.
 */
#include "forms/controls/ZofButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/Application.h"
#include "resources/ProgramPictures.h"

#include <array>
#include <memory>

namespace tessaro {
namespace {

// T[level][d + 255] = floor(level * d / 256), for d from -255 to 255. One
// table serves every button: it never changes.
using BlendRow = std::array<int16_t, 511>;
// Built on the first call and then shared. The right shift matches the floor in the comment above
// even for negative differences: level 128 and d = -1 give -128 >> 8 = -1.
const std::array<BlendRow, 256>& BlendTable()
{
    static const std::unique_ptr<std::array<BlendRow, 256>> table = [] {
        auto t = std::make_unique<std::array<BlendRow, 256>>();
        for (int level = 0; level < 256; ++level)
            for (int d = -255; d <= 255; ++d)
                (*t)[level][d + 255] = static_cast<int16_t>((level * d) >> 8);
        return t;
    }();
    return *table;
}

}  // namespace

TBitmap ImageToBitmap(const QImage& image)
{
    // The bitmap keeps each pixel's bytes in the reverse of RGB888's order, so the first and third
    // bytes swap. The copy goes row by row because image rows may carry padding.
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    TBitmap bitmap(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y);
        uint8_t* out = bitmap.ScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return bitmap;
}

QImage BitmapToImage(const TBitmap& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        uchar* out = image.scanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            // The same swap as ImageToBitmap, so a round trip gives back the original bytes.
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return image;
}

TZofButton::TZofButton(QWidget* owner, const QString& name) : QWidget(owner)
{
    setObjectName(name);
    setAccessibleName(name);
    resize(kDefaultSize, kDefaultSize);
    timer_.setInterval(kFadeInterval_ms);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { FadeTimerTick(); });
    // Builds the shared table now, so the first fade tick does not have to build it.
    BlendTable();
}

void TZofButton::SetPicture(const QImage& strip)
{
    picture_ = strip.convertToFormat(QImage::Format_RGB888);
    // A ratio of 0 never matches a real one, so the next SliceImage re-slices the new strip.
    slicesRatio_ = 0;
    if (picture_.width() > 0 && picture_.height() > 0) {
        // A strip of 420 by 105 pixels gives a control of 105 by 105.
        resize(picture_.width() / 4, picture_.height());
        ani_ = true;
    }
    Paint();
}

QImage TZofButton::SliceImage(int slice) const
{
    int w = picture_.width() / 4;
    // A strip narrower than four pixels has no slices to show.
    if (w <= 0 || picture_.height() <= 0)
        return {};
    const qreal ratio = devicePixelRatioF();
    if (slicesRatio_ != ratio) {
        // Sliced in the sharp strip's own pixels, each slice then brought to the display's.
        const QImage sharp = ProgramPictureFor(picture_, ratio);
        const int sw = sharp.width() / 4;
        for (int i = 0; i < 4; ++i)
            slices_[i] = AtDevicePixels(sharp.copy(i * sw, 0, sw, sharp.height()), QSize(w, picture_.height()), ratio)
                             .convertToFormat(QImage::Format_RGB888);
        slicesRatio_ = ratio;
    }
    return slices_[static_cast<size_t>(slice)];
}

void TZofButton::DrawSlice(int slice)
{
    shown_ = SliceImage(slice);
    update();
}

void TZofButton::Paint() { DrawSlice(isEnabled() ? sNormal : sDisabled); }

void TZofButton::StopFade()
{
    // level_ is left as it is, so a fade started next continues from the level already reached.
    timer_.stop();
    fadingIn_ = false;
    fadingOut_ = false;
}

void TZofButton::BlendTowards(const TBitmap& src, TBitmap& dst, int level)
{
    // At level 128, a source byte of 200 over a destination byte of 100 gives 100 + (128 * 100 >>
    // 8) = 150. The difference is never more than 255 either way, so the index stays within 0 to
    // 510 and the result stays within 0 to 255.
    const BlendRow& row = BlendTable()[static_cast<size_t>(level & 255)];
    int height = std::min(src.Height(), dst.Height());
    int bytes = std::min(src.Width(), dst.Width()) * TBitmap::BytesPerPixel;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src.ScanLine(y);
        uint8_t* d = dst.ScanLine(y);
        for (int i = 0; i < bytes; ++i)
            d[i] = static_cast<uint8_t>(d[i] + row[s[i] - d[i] + 255]);
    }
}

void TZofButton::FadeTimerTick()
{
    // The work bitmaps hold the slices' device pixels.
    const QImage normal = SliceImage(sNormal);
    // Both slices are copied afresh on every tick, so each blend starts from the plain normal
    // slice and levels do not pile up.
    normalWork_.SetSize(normal.isNull() ? width() : normal.width(), normal.isNull() ? height() : normal.height());
    hoverWork_.SetSize(normalWork_.Width(), normalWork_.Height());
    normalWork_.Draw(0, 0, ImageToBitmap(normal));
    hoverWork_.Draw(0, 0, ImageToBitmap(SliceImage(sHover)));
    if (fadingIn_ || fadingOut_) {
        // The blend uses the level before it is stepped. A fade-in from 0 shows 0, 10 and so on up
        // to 250; the next level, 260, ends the fade on the hover slice itself.
        BlendTowards(hoverWork_, normalWork_, level_);
        shown_ = BitmapToImage(normalWork_);
        shown_.setDevicePixelRatio(normal.isNull() ? 1.0 : normal.devicePixelRatio());
        update();
        level_ += fadingIn_ ? kFadeStep : -kFadeStep;
    }
    // A tick with no fade running also stops the timer.
    if (level_ < 0 || level_ > 255 || (!fadingIn_ && !fadingOut_)) {
        if (fadingIn_) {
            level_ = 255;
            DrawSlice(sHover);
        } else if (fadingOut_) {
            level_ = 0;
            DrawSlice(sNormal);
        }
        StopFade();
    }
}

void TZofButton::paintEvent(QPaintEvent*)
{
    if (shown_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), shown_);
}

void TZofButton::enterEvent(QEnterEvent* event)
{
    // A disabled button keeps its picture but still reports the pointer entering.
    if (ani_ && isEnabled()) {
        fadingIn_ = true;
        fadingOut_ = false;
        timer_.start();
    } else if (isEnabled()) {
        DrawSlice(sHover);
    }
    QWidget::enterEvent(event);
    CallHandler(OnMouseEnter, this);
}

void TZofButton::leaveEvent(QEvent* event)
{
    if (ani_ && isEnabled()) {
        fadingOut_ = true;
        fadingIn_ = false;
        timer_.start();
    } else if (isEnabled()) {
        DrawSlice(sNormal);
    }
    QWidget::leaveEvent(event);
    CallHandler(OnMouseLeave, this);
}

void TZofButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    if (event->button() == Qt::LeftButton) {
        StopFade();
        // Level 255 makes a later leave fade out from the full hover slice.
        level_ = 255;
        DrawSlice(sPressed);
    }
    CallHandler(OnMouseDown, this, event->button(), event->modifiers(), event->position().toPoint().x(),
                event->position().toPoint().y());
}

void TZofButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        StopFade();
        DrawSlice(sHover);
        // A release outside the control is not a click, so dragging off the button cancels it.
        if (rect().contains(at))
            CallHandler(OnClick, this);
    }
    CallHandler(OnMouseUp, this, event->button(), event->modifiers(), at.x(), at.y());
}

void TZofButton::mouseMoveEvent(QMouseEvent* event)
{
    CallHandler(OnMouseMove, this, event->modifiers(), event->position().toPoint().x(),
                event->position().toPoint().y());
}

void TZofButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A fade left running would draw over the disabled slice.
        StopFade();
        // The normal slice if enabled, the disabled one if not.
        Paint();
    }
}

}  // namespace tessaro
