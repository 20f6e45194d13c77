#include "resources/ProgramPictures.h"

namespace tessaro {

QImage ProgramPicture(const QString& name) { return QImage(":/" + name + ".png"); }

QImage ProgramListImage(const QString& list, int index)
{
    return ProgramPicture(list + "/" + QString::number(index));
}

}  // namespace tessaro
