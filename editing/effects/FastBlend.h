// Multiply blend of two working images.
#pragma once

#include "platform/core/FastDIB.h"

namespace tessaro {

// Every pixel byte of destination becomes source1 x source2 shr 8, the same
// storage row and byte of each (255 x 255 gives 254). The sources must be
// 24-bit like the destination and at least its size; otherwise, or at other
// depths, the destination is left as it is. Row padding is not touched.
void MultiplyImages(TFastDIB& destination, const TFastDIB& source1, const TFastDIB& source2);

}  // namespace tessaro
