// Placing top-level windows: centring on the screen and bringing a window of
// the program to the front as the window system allows it (the desktop's
// focus rules are left as they are).
#pragma once

class QWidget;

namespace tessaro {

// Left = screen width div 2 - window width div 2, top likewise, on the
// primary screen.
void CentreOnScreen(QWidget& window);

// Shown when hidden, restored when minimised, then raised and activated.
void BringToFront(QWidget& window);

}  // namespace tessaro
