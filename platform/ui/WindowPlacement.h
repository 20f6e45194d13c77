// Placing top-level windows: centring on the screen and bringing a window of
// the program to the front as the window system allows it (the desktop's
// focus rules are left as they are).
#pragma once

#include <QMargins>

class QWidget;

namespace tessaro {

// The frame the window system puts around the window: its own once framed,
// before that the frame of another shown window of the program (none
// without a window system that frames windows).
QMargins FrameMargins(const QWidget& window);

// Left = screen width div 2 - window width div 2, top likewise, on the
// primary screen, the width and height those of the window with its frame.
void CentreOnScreen(QWidget& window);

// Shown when hidden, restored when minimised, then raised and activated.
void BringToFront(QWidget& window);

}  // namespace tessaro
