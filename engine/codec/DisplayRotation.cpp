/*
 * Reads a stream's display-matrix side data and turns its counter-clockwise angle into a clockwise
 * quarter turn. A missing or short matrix, or a non-finite angle, gives 0.
 */
#include "engine/codec/DisplayRotation.h"

#include <cmath>

namespace tessaro {

int DisplayRotationClockwise(const AVStream* stream)
{
    if (stream == nullptr)
        return 0;
    size_t size = 0;
    const uint8_t* matrix = ff::av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(int32_t))
        return 0;
    // The library answers the counter-clockwise angle of the matrix.
    const double counterClockwise = ff::av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(counterClockwise))
        return 0;
    const long quarters = std::lround(-counterClockwise / 90.0);
    // The remainder is kept in 0..3: a 90-degree counter-clockwise matrix gives quarters -1, and
    // ((-1 % 4) + 4) % 4 = 3, so 270.
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

}  // namespace tessaro
