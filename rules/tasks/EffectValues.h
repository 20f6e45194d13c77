// A task's twelve effect amounts, as the effect dialog sets them and the
// frame effects apply them.
#pragma once

#include <cstdint>

namespace tessaro {

// The twelve effect amounts in the order the chain applies them.
struct TEffectValues {
    int32_t Brightness = 0, Mosaic = 0, Contrast = 0, Saturation = 0, Blur = 0, Sharpen = 0, Emboss = 0,
            Noise = 0, OldFilm = 0, Red = 0, Green = 0, Blue = 0;
};

}  // namespace tessaro
