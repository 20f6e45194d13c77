// A picture control that reports the pointer entering and leaving it. Its
// picture is also its canvas: a window draws on Picture() and calls update().
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/ui/SkinControls.h"

namespace tessaro {

class TZofImage : public QWidget {
public:
    explicit TZofImage(QWidget* owner, const QString& name = {});

    QImage& Picture() { return picture_; }
    void SetPicture(const QImage& picture);

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
};

}  // namespace tessaro
