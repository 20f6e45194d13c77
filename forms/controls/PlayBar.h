// The played part drawn inside a seek slider: the main window's and the clip
// dialog's slider carry the same picture the same way.
#pragma once

#include <QLabel>

namespace tessaro {

class TSkinSlider;

// A PLAY_BAR picture of width 1 inside the slider, letting its mouse through.
QLabel* AddPlayBar(TSkinSlider* slider);

}  // namespace tessaro
