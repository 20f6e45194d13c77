#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tessaro {

QMargins FrameMargins(const QWidget& window)
{
    if (const QWindow* own = window.windowHandle(); own && !own->frameMargins().isNull())
        return own->frameMargins();
    // Not framed yet: the window system frames it as it frames the program's
    // windows on the screen.
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible() || !other->windowHandle())
            continue;
        if (const QMargins margins = other->windowHandle()->frameMargins(); !margins.isNull())
            return margins;
    }
    return {};
}

void CentreOnScreen(QWidget& window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = screen->size();
    const QMargins margins = FrameMargins(window);
    const QSize own = window.size().grownBy(margins);
    // Placed by its client area: a position given for the frame counts as
    // the client's until the window system has framed the window once.
    const QPoint frame(size.width() / 2 - own.width() / 2, size.height() / 2 - own.height() / 2);
    window.setGeometry(QRect(frame + QPoint(margins.left(), margins.top()), window.size()));
}

void BringToFront(QWidget& window)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    if (!window.isVisible())
        window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace tessaro
