// The pictures compiled into the program, by the names the windows use.
#pragma once

#include <QImage>
#include <QString>

namespace tessaro {

// ProgramPicture("buttons/main/ZofButton_add"); a null image for an unknown name.
QImage ProgramPicture(const QString& name);
// Image Index of an image list ("Tray_icon", 4).
QImage ProgramListImage(const QString& list, int index);

}  // namespace tessaro
