// Fitting a preview frame into the progress window's preview box.
#pragma once

#include "platform/core/Bitmap.h"

namespace tessaro {

// The largest rectangle inside D with the aspect of S, centred with equal
// margins. D itself when either rectangle is empty.
TRect FitRect(const TRect& s, const TRect& d);

}  // namespace tessaro
