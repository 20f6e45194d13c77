#include "forms/controls/PlayBar.h"

#include <QPixmap>

#include "platform/ui/SkinControls.h"
#include "resources/ProgramPictures.h"

namespace tessaro {

QLabel* AddPlayBar(TSkinSlider* slider)
{
    auto* bar = new QLabel(slider);
    bar->setObjectName("PLAY_BAR");
    bar->setPixmap(QPixmap::fromImage(ProgramPicture("player/PLAY_BAR")));
    bar->setGeometry(0, 5, 1, 6);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    return bar;
}

}  // namespace tessaro
