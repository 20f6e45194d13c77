/*
 * Centres a rectangle with the source's aspect inside the destination by trimming equal margins
 * from one axis.
 */
#include "rules/batch/PreviewFit.h"

#include <cmath>

namespace tessaro {

TRect FitRect(const TRect& s, const TRect& d)
{
    if (s.Width() <= 0 || s.Height() <= 0 || d.Width() <= 0 || d.Height() <= 0)
        return d;
    const double a = static_cast<double>(s.Width()) / d.Width();
    const double b = static_cast<double>(s.Height()) / d.Height();
    TRect r = d;
    // When a >= b the width limits the fit, so the height is trimmed. For example, s 200×100 in d
    // 100×100 gives a = 2, b = 1 and c = (100 − 50) / 2 = 25.
    if (a >= b) {
        const int c = static_cast<int>(std::nearbyint((d.Height() - s.Height() / a) / 2));
        r.Top += c;
        r.Bottom -= c;
    } else {
        const int c = static_cast<int>(std::nearbyint((d.Width() - s.Width() / b) / 2));
        r.Left += c;
        r.Right -= c;
    }
    return r;
}

}  // namespace tessaro
