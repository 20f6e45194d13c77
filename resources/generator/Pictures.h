// The program's pictures, drawn with QPainter. Each has a name, which is also
// its path under the output folder and in the compiled-in resources.
#pragma once

#include <QImage>
#include <QString>

namespace tessaro::resources {

// The picture of this name ("buttons/main/ZofButton_add"); a null image when
// no picture has that name. At a Scale above 1 it has Scale times the pixels
// in each direction, for displays of that many device pixels to a pixel.
QImage DrawPicture(const QString& name, double scale = 1);

}  // namespace tessaro::resources
