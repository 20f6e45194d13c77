#include "platform/ui/PlayerHostPanel.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QResizeEvent>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include "platform/ui/Application.h"

namespace tessaro {

class TPlayerSurface : public QWidget {
public:
    explicit TPlayerSurface(TPlayerHostPanel* panel) : QWidget(panel), panel_(panel)
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        // SDL paints this window; Qt must not clear it behind the player's back.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
        // On X11 the player draws into this window from a connection of its
        // own. Qt keeps no copy of it then: a copy flushed after a resize or
        // an expose would cover the player's picture, often after the player
        // drew it again.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            setAttribute(Qt::WA_PaintOnScreen);
    }

    QPaintEngine* paintEngine() const override { return nullptr; }

    // Watches the native window: a surface that is about to be destroyed
    // stops the player first, and every expose reaches the player.
    void WatchNativeWindow()
    {
        if (QWindow* window = windowHandle(); window != nullptr && window != watched_) {
            window->installEventFilter(this);
            watched_ = window;
        }
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Qt answers most exposes from its own copy of the window, without a
        // paint event, and that copy covers the player's picture: a paused
        // player draws again only when told.
        if (object == watched_ && event->type() == QEvent::Expose && isVisible()) {
            bool playing = false;
            CallHandler([&] { playing = panel_->IsPlaying && panel_->IsPlaying(); });
            if (playing)
                CallHandler(panel_->OnSurfaceExposed);
        }
        if (object == watched_ && event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            panel_->NotifyClosing();
        return QWidget::eventFilter(object, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        bool playing = false;
        CallHandler([&] { playing = panel_->IsPlaying && panel_->IsPlaying(); });
        if (playing) {
            CallHandler(panel_->OnSurfaceExposed);
            return;
        }
        if (testAttribute(Qt::WA_PaintOnScreen)) {
            ClearToBlack();
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const qreal ratio = devicePixelRatioF();
        CallHandler(panel_->OnSurfaceResized, qRound(width() * ratio), qRound(height() * ratio));
    }

private:
    // Without Qt's copy the X server fills the window: black, as Qt would.
    void ClearToBlack()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (connection == nullptr)
            return;
        const auto window = static_cast<xcb_window_t>(winId());
        if (!backgroundSet_) {
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
            const uint32_t black = screen ? screen->black_pixel : 0;
            xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &black);
            backgroundSet_ = true;
        }
        xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
        xcb_flush(connection);
    }

    TPlayerHostPanel* panel_;
    bool backgroundSet_ = false;
    QWindow* watched_ = nullptr;
};

TPlayerHostPanel::TPlayerHostPanel(QWidget* parent) : QWidget(parent), surface_(new TPlayerSurface(this))
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    surface_->setGeometry(rect());
}

TPlayerHostPanel::~TPlayerHostPanel()
{
    NotifyClosing();
    // The surface's filter calls back into this panel, so it goes while the
    // panel is still whole rather than with the other children after this body.
    delete surface_;
    surface_ = nullptr;
}

uintptr_t TPlayerHostPanel::PlayerWindowHandle()
{
    closingNotified_ = false;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        surface_->WatchNativeWindow();
        return 0;
    }
    const uintptr_t handle = static_cast<uintptr_t>(surface_->winId());
    surface_->WatchNativeWindow();
    return handle;
}

QWidget* TPlayerHostPanel::Surface() const { return surface_; }

void TPlayerHostPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    surface_->setGeometry(rect());
}

void TPlayerHostPanel::NotifyClosing()
{
    if (closingNotified_)
        return;
    closingNotified_ = true;
    CallHandler(OnSurfaceClosing);
}

}  // namespace tessaro
