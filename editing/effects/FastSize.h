// Bilinear resize of a working image in 16.16 fixed point.
#pragma once

#include "platform/core/FastDIB.h"

namespace tessaro {

// Resizes source into destination's own size (both 24-bit, distinct images).
// Other depths, and an empty source or destination, leave the destination as
// it is.
void BilinearStretch(const TFastDIB& source, TFastDIB& destination);

}  // namespace tessaro
