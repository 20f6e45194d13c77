// The panel the preview player draws into: a dedicated native child window
// that fills the panel. Its X11 window goes to the player only when Qt runs
// on "xcb"; elsewhere the player makes a window of its own. SDL does not watch
// a window it did not create, so the panel forwards its resizes and paints to
// the host, which hands them to the player; while nothing plays the panel is
// painted black. Before the native window goes away the host is told, so it
// stops the player first.
//
// Main thread only, like every widget. The handlers are bound by the host.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

namespace tessaro {

class TPlayerSurface;

class TPlayerHostPanel : public QWidget {
public:
    explicit TPlayerHostPanel(QWidget* parent = nullptr);
    ~TPlayerHostPanel() override;

    // The window handle for the player: the surface's X11 window on "xcb",
    // 0 on any other platform.
    uintptr_t PlayerWindowHandle();
    QWidget* Surface() const;

    // Whether the player has a playback open (the panel paints black otherwise).
    std::function<bool()> IsPlaying;
    // The surface's new size in device pixels, and a paint request.
    std::function<void(int width, int height)> OnSurfaceResized;
    std::function<void()> OnSurfaceExposed;
    // The native window is about to go away: stop the player now.
    std::function<void()> OnSurfaceClosing;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TPlayerSurface;
    void NotifyClosing();

    TPlayerSurface* surface_;
    bool closingNotified_ = false;
};

}  // namespace tessaro
