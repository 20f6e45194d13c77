// The type a control takes to fit a text into its width while it stays
// readable: at most one point under the window's own size, the window's own
// face before a narrow one.
#pragma once

#include <QFont>

#include <functional>

class QPushButton;

namespace tessaro {

// The first font, best first, for which Needed (the pixels it takes) is at
// most Available: Own's size and face, then half a point and a point under
// it, then the installed narrow faces at those sizes. Where none is enough,
// the one that needs least.
QFont FittingFont(const QFont& own, int available, const std::function<int(const QFont&)>& needed);

// The width Button needs to show its caption whole in its type and look: the
// caption and the style's border and padding around it.
int CaptionWidth(QPushButton& button);
// Widens Button to CaptionWidth where it is narrower; its left edge stays.
void WidenToCaption(QPushButton& button);

}  // namespace tessaro
