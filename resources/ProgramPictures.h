// The pictures compiled into the program, by the names the windows use.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace tessaro {

// ProgramPicture("buttons/main/ZofButton_add"); a null image for an unknown name.
QImage ProgramPicture(const QString& name);
// Image Index of an image list ("Tray_icon", 4).
QImage ProgramListImage(const QString& list, int index);

// The sharpest shipped version of Picture (one of the two above, or a copy)
// for a display of Ratio device pixels to a pixel: Picture itself at a ratio
// of 1 or less, else the one drawn at twice the pixels (its device pixel
// ratio 2). Any other image is answered as it is.
QImage ProgramPictureFor(const QImage& picture, qreal ratio);
// Image smoothly resampled to Size (in pixels of Image's own ratio) times
// Ratio device pixels, with that device pixel ratio; Image itself where it
// has those already.
QImage AtDevicePixels(const QImage& image, QSize size, qreal ratio);
// Picture (one of the program's) at Ratio device pixels to a pixel, keeping
// its size in points: the sharpest shipped version brought to that ratio.
QImage ProgramPictureAt(const QImage& picture, qreal ratio);
// An icon of Picture (one of the program's) that holds its sharper version
// too, for windows and trays on scaled displays.
QIcon ProgramIcon(const QImage& picture);

}  // namespace tessaro
