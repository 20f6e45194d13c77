#include "platform/ui/PlayerHostPanel.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QResizeEvent>
#include <QWindow>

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
    }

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
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The window system has not resized the window yet: the player, on a
        // thread and a connection of its own, would draw before that and the
        // resize would wipe its picture.
        QGuiApplication::sync();
        const qreal ratio = devicePixelRatioF();
        CallHandler(panel_->OnSurfaceResized, qRound(width() * ratio), qRound(height() * ratio));
    }

private:
    TPlayerHostPanel* panel_;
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
