/*
 * Draws a picture unscaled at the control's top-left corner and passes the pointer's enter, leave,
 * press and release on to the owner's handlers.
 */
#include "forms/controls/ZofImage.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/Application.h"

namespace tessaro {

TZofImage::TZofImage(QWidget* owner, const QString& name) : QWidget(owner)
{
    setObjectName(name);
    setAccessibleName(name);
}

void TZofImage::SetPicture(const QImage& picture)
{
    picture_ = picture;
    // Only schedules a repaint; the picture is drawn on the next paint event.
    update();
}

void TZofImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void TZofImage::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    CallHandler(OnMouseEnter, this);
}

void TZofImage::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    CallHandler(OnMouseLeave, this);
}

void TZofImage::mousePressEvent(QMouseEvent* event)
{
    CallHandler(OnMouseDown, this, event->button(), event->modifiers(), event->position().toPoint().x(),
                event->position().toPoint().y());
}

void TZofImage::mouseReleaseEvent(QMouseEvent* event)
{
    QPoint at = event->position().toPoint();
    // Only a left-button release inside the control counts as a click. The click is raised before
    // OnMouseUp.
    if (event->button() == Qt::LeftButton && rect().contains(at))
        CallHandler(OnClick, this);
    CallHandler(OnMouseUp, this, event->button(), event->modifiers(), at.x(), at.y());
}

}  // namespace tessaro
