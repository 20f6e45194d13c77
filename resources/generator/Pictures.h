// The program's pictures, drawn with QPainter. Each has a name, which is also
// its path under the output folder and in the compiled-in resources.
#pragma once

#include <QImage>
#include <QString>

namespace tessaro::resources {

// The picture of this name ("buttons/main/ZofButton_add"); a null image when
// no picture has that name.
QImage DrawPicture(const QString& name);

}  // namespace tessaro::resources
