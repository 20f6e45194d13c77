#include "forms/controls/PlayBar.h"

#include <QImage>
#include <QPixmap>

#include "platform/ui/SkinControls.h"
#include "resources/ProgramPictures.h"

namespace tessaro {

QLabel* AddPlayBar(TSkinSlider* slider)
{
    auto* bar = new QLabel(slider);
    bar->setObjectName("PLAY_BAR");
    // Made at the slider's device pixels, so that a scaled display does not
    // enlarge a picture of one pixel per point.
    bar->setPixmap(QPixmap::fromImage(ProgramPictureAt(ProgramPicture("player/PLAY_BAR"), slider->devicePixelRatioF())));
    bar->setGeometry(0, 5, 1, 6);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    return bar;
}

}  // namespace tessaro
