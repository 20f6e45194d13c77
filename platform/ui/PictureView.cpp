/*
 * Shows a bitmap inside the rectangle FitPictureRect computes. When the band is visible, it also
 * draws the band's outline and eight handles. A left press records which edges GrabAt finds under
 * the pointer, plus the press point and the band at that moment. Each later move rebuilds the band
 * from that snapshot and the total offset, so steps don't add up errors, and reports through
 * OnBandChanged. Release ends the grab. TRubberbandLayer switches the band on and installs its
 * callbacks when it is built.
 */
#include "platform/ui/PictureView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace tessaro {

namespace {

// The smallest band a resize leaves, in control pixels.
constexpr double kMinBand = 1.0;

}  // namespace

TPictureView::TPictureView(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    // paintEvent fills the whole control black first, so Qt need not clear it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves with no button held still arrive, so the cursor follows the handle under the pointer.
    setMouseTracking(true);
}

TRect TPictureView::ViewRect() const
{
    return FitPictureRect(width(), height(), bitmap_.Width(), bitmap_.Height());
}

void TPictureView::SetBandVisible(bool visible)
{
    bandVisible_ = visible;
    setCursor(visible ? Qt::SizeAllCursor : Qt::ArrowCursor);
    // A click on the band takes the focus, so that an edit showing one of the
    // band's edges is left (and finishes its typing) before the band moves.
    setFocusPolicy(visible ? Qt::ClickFocus : Qt::NoFocus);
    update();
}

void TPictureView::SetBand(const TFloatRect& band)
{
    band_ = band;
    update();
}

void TPictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const TRect view = ViewRect();
    // An empty bitmap or a control too small gives an empty rect, and only the black fill is
    // drawn.
    if (view.Width() > 0 && view.Height() > 0) {
        // The rows are stored bottom-up; the image takes them top-down.
        QImage picture(bitmap_.Width(), bitmap_.Height(), QImage::Format_BGR888);
        for (int y = 0; y < bitmap_.Height(); ++y)
            std::memcpy(picture.scanLine(y), bitmap_.ScanLine(y), static_cast<size_t>(bitmap_.Width()) * 3);
        // Nearest-neighbour sampling keeps enlarged pixels sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(view.Left, view.Top, view.Width(), view.Height()), picture);
    }
    if (!bandVisible_)
        return;
    const QRectF band(QPointF(band_.Left, band_.Top), QPointF(band_.Right, band_.Bottom));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    // Shrunk by one so the outline lies on the band's last column and row, not beyond them.
    painter.drawRect(band.adjusted(0, 0, -1, -1));
    // Black dashes over the white line keep the outline visible on both light and dark pictures.
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(band.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    const double xs[] = {band_.Left, (band_.Left + band_.Right) / 2, band_.Right - 1};
    const double ys[] = {band_.Top, (band_.Top + band_.Bottom) / 2, band_.Bottom - 1};
    // The three positions on each axis give nine points; skipping the centre leaves eight handles.
    // Each square spans kHandleReach-1 on either side of its point.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != 1 || j != 1)
                painter.drawRect(QRectF(xs[i] - kHandleReach + 1, ys[j] - kHandleReach + 1, 2 * kHandleReach - 2,
                                        2 * kHandleReach - 2));
}

TPictureView::TGrab TPictureView::GrabAt(QPointF p) const
{
    TGrab g;
    if (!bandVisible_)
        return g;
    const double reach = kHandleReach;
    const double midX = (band_.Left + band_.Right) / 2;
    const double midY = (band_.Top + band_.Bottom) / 2;
    const auto near = [reach](double a, double b) { return std::abs(a - b) <= reach; };
    // The right and bottom edges are tested at their last pixel, because Right and Bottom are
    // exclusive.
    const bool atLeft = near(p.x(), band_.Left), atRight = near(p.x(), band_.Right - 1);
    const bool atTop = near(p.y(), band_.Top), atBottom = near(p.y(), band_.Bottom - 1);
    const bool atMidX = near(p.x(), midX), atMidY = near(p.y(), midY);
    // Handles: the corners and the middles of the edges.
    if ((atLeft || atRight) && (atTop || atBottom || atMidY)) {
        g.left = atLeft;
        // When the band is narrow enough that both edges are in reach, the left edge wins. With
        // Left 10 and Right 15, x 12 is near both 10 and 14, and only left is set.
        g.right = atRight && !atLeft;
        g.top = atTop;
        g.bottom = atBottom && !atTop;
        return g;
    }
    if (atMidX && (atTop || atBottom)) {
        g.top = atTop;
        g.bottom = atBottom && !atTop;
        return g;
    }
    // A point inside but off every handle sets all four edges, which means a move; a point outside
    // leaves the grab empty.
    if (p.x() >= band_.Left && p.x() < band_.Right && p.y() >= band_.Top && p.y() < band_.Bottom)
        g.left = g.top = g.right = g.bottom = true;
    return g;
}

void TPictureView::UpdateCursor(const TGrab& g)
{
    if (!bandVisible_)
        return;
    const bool all = g.left && g.right;
    // No grab shows the same four-way cursor as a move.
    if (!g.Any() || all)
        setCursor(Qt::SizeAllCursor);
    else if ((g.left && g.top) || (g.right && g.bottom))
        setCursor(Qt::SizeFDiagCursor);
    else if ((g.right && g.top) || (g.left && g.bottom))
        setCursor(Qt::SizeBDiagCursor);
    else if (g.left || g.right)
        setCursor(Qt::SizeHorCursor);
    else
        setCursor(Qt::SizeVerCursor);
}

void TPictureView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    grab_ = GrabAt(event->position());
    grabStart_ = event->position();
    bandAtGrab_ = band_;
    // The drag distance restarts at every press, including one that misses the band.
    dragX_ = dragY_ = 0;
    if (grab_.Any() && OnBandGrabbed)
        OnBandGrabbed();
}

void TPictureView::mouseMoveEvent(QMouseEvent* event)
{
    // Without a grab, a move only updates the cursor.
    if (!grab_.Any()) {
        UpdateCursor(GrabAt(event->position()));
        return;
    }
    const double dx = event->position().x() - grabStart_.x();
    const double dy = event->position().y() - grabStart_.y();
    dragX_ = dx;
    dragY_ = dy;
    TFloatRect b = bandAtGrab_;
    if (grab_.left && grab_.right) {
        b.Left += dx;
        b.Right += dx;
        b.Top += dy;
        b.Bottom += dy;
    } else {
        // Resizing stops kMinBand short of the opposite edge. With Left 10, Right 50 and dx +45,
        // Left becomes min(55, 49) = 49.
        if (grab_.left)
            b.Left = std::min(b.Left + dx, b.Right - kMinBand);
        if (grab_.right)
            b.Right = std::max(b.Right + dx, b.Left + kMinBand);
        if (grab_.top)
            b.Top = std::min(b.Top + dy, b.Bottom - kMinBand);
        if (grab_.bottom)
            b.Bottom = std::max(b.Bottom + dy, b.Top + kMinBand);
    }
    // An unchanged band neither repaints nor reports.
    if (b.Left == band_.Left && b.Top == band_.Top && b.Right == band_.Right && b.Bottom == band_.Bottom)
        return;
    band_ = b;
    update();
    if (OnBandChanged)
        OnBandChanged();
}

void TPictureView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        grab_ = {};
}

TRubberbandLayer::TRubberbandLayer(TPictureView& view, std::function<void()> resizing,
                                   std::function<void()> grabbed)
    : view_(view)
{
    // Turning the band on also sets the four-way cursor and the click focus.
    view_.SetBandVisible(true);
    view_.OnBandChanged = std::move(resizing);
    view_.OnBandGrabbed = std::move(grabbed);
}

}  // namespace tessaro
