// Colour values as the option records carry them: 0x00BBGGRR, or a system
// colour (top byte 0xFF, the low byte its index) that stands for the user's
// theme colour of that role.
#pragma once

#include "platform/core/Bitmap.h"

namespace tessaro {

// System colours, as the records name them.
constexpr TColor clSystemColor = 0xFF000000u;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;

// The RGB value of Color: a system colour is looked up in a fixed table of
// the usual desktop defaults; any other value is returned unchanged.
TColor ColorToRGB(TColor color);

}  // namespace tessaro
