// The type a control takes to fit a text into its width while it stays
// readable: at most one point under the window's own size, the window's own
// face before a narrow one.
#pragma once

#include <QFont>

#include <functional>

namespace tessaro {

// The first font, best first, for which Needed (the pixels it takes) is at
// most Available: Own's size and face, then half a point and a point under
// it, then the installed narrow faces at those sizes. Where none is enough,
// the one that needs least.
QFont FittingFont(const QFont& own, int available, const std::function<int(const QFont&)>& needed);

}  // namespace tessaro
