/*
 * TPreviewWindowQt creates its TPreviewForm on the first ShowFrame, sized to that frame and
 * centred on the primary screen. After that it only retitles the form and passes it new frames.
 * The form copies each frame into a QImage it owns and paints it over black. Once the user closes
 * it, ShowFrame drops further frames and UserClosed answers true; the form stays owned by form_. A
 * left-button drag moves the window, using the window system's move when it offers one and a
 * manual move otherwise.
 */
#include "platform/ui/PreviewWindowQt.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cstring>

namespace tessaro {

TPreviewForm::TPreviewForm()
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Closing a preview must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The frame covers the whole client area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewForm::SetFrame(const TBitmap& frame)
{
    // TBitmap keeps its rows bottom-up; ScanLine(y) is the top row y, in BGR.
    QImage image(frame.Width(), frame.Height(), QImage::Format_BGR888);
    // Copied one row at a time because QImage pads each scan line to a multiple of 4 bytes: a
    // 321-pixel BGR888 row holds 963 bytes, but its QImage line takes 964.
    const size_t rowBytes = static_cast<size_t>(frame.Width()) * TBitmap::BytesPerPixel;
    for (int y = 0; y < frame.Height(); ++y)
        std::memcpy(image.scanLine(y), frame.ScanLine(y), rowBytes);
    frame_ = std::move(image);
    // Only schedules a repaint; paintEvent draws frame_ later.
    update();
}

void TPreviewForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The black fill shows around a later frame smaller than the fixed size; a larger one is
    // clipped at the window's edge.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, frame_);
}

void TPreviewForm::closeEvent(QCloseEvent* event)
{
    // The flag never resets, so every later ShowFrame returns early. Clearing dragging_ stops a
    // manual move that was in progress.
    userClosed_ = true;
    dragging_ = false;
    event->accept();
}

void TPreviewForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWindow* window = windowHandle();
    // startSystemMove answers false where the window system has no such move; only then does the
    // manual drag below start.
    if (window && window->startSystemMove()) {
        dragging_ = false;
        return;
    }
    dragging_ = true;
    // Manual move example: pressed at global (500,300) with the window at (100,100); the mouse
    // moves to (520,310), so mouseMoveEvent moves the window to (120,110).
    dragStartGlobal_ = event->globalPosition().toPoint();
    dragStartPos_ = pos();
}

void TPreviewForm::mouseMoveEvent(QMouseEvent* event)
{
    // Checking buttons() ends a drag whose release was never delivered.
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        move(dragStartPos_ + (event->globalPosition().toPoint() - dragStartGlobal_));
    else
        QWidget::mouseMoveEvent(event);
}

void TPreviewForm::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

TPreviewWindowQt::TPreviewWindowQt() = default;

TPreviewWindowQt::~TPreviewWindowQt() = default;

void TPreviewWindowQt::ShowFrame(const TBitmap& frame, const std::string& caption)
{
    if (form_ && form_->UserClosed())
        return;
    const bool first = !form_;
    if (first) {
        form_ = std::make_unique<TPreviewForm>();
        // Later frames are drawn without resizing the window.
        form_->setFixedSize(frame.Width(), frame.Height());
        QRect client(QPoint(0, 0), form_->size());
        // With no primary screen the window stays at the origin.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            client.moveCenter(screen->geometry().center());
        form_->setGeometry(client);
    }
    form_->setWindowTitle(QString::fromStdString(caption));
    form_->SetFrame(frame);
    // Shown only after SetFrame, so the first paint already has an image.
    if (first)
        form_->show();
}

bool TPreviewWindowQt::UserClosed() const { return form_ && form_->UserClosed(); }

TPreviewWindowFactory MakeQtPreviewWindowFactory()
{
    return [] { return std::make_unique<TPreviewWindowQt>(); };
}

}  // namespace tessaro
