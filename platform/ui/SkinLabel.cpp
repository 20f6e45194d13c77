#include "platform/ui/SkinLabel.h"

#include <QMouseEvent>

#include "platform/ui/Application.h"

namespace tessaro {

TSkinLabel::TSkinLabel(const QString& name, const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    setObjectName(name);
}

void TSkinLabel::SetFontColor(const QColor& color)
{
    color_ = color;
    // A style sheet of its own, so that the skin's label colour does not win.
    setStyleSheet(QString("color: %1;").arg(color.name()));
}

void TSkinLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        CallHandler(OnClick, this);
}

void TSkinLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    CallHandler(OnMouseEnter, this);
}

void TSkinLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    CallHandler(OnMouseLeave, this);
}

}  // namespace tessaro
