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
    const QImage picture = ProgramPicture("player/PLAY_BAR");
    const qreal ratio = slider->devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        ratio == 1.0 ? picture
                     : picture.scaled(qRound(picture.width() * ratio), qRound(picture.height() * ratio),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    bar->setPixmap(pixmap);
    bar->setGeometry(0, 5, 1, 6);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    return bar;
}

}  // namespace tessaro
