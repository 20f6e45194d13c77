// A label with the VCL's click and pointer events, and its font colour as a
// property of its own (link labels change it as the pointer passes).
#pragma once

#include <QColor>
#include <QLabel>

#include "platform/ui/SkinControls.h"

namespace tessaro {

class TSkinLabel : public QLabel {
public:
    TSkinLabel(const QString& name, const QString& caption, QWidget* parent);
    TNotifyEvent OnClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    QColor FontColor() const { return color_; }
    void SetFontColor(const QColor& color);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor color_;
};

}  // namespace tessaro
