// The save-profile prompt's handler.
#include "forms/Form_SavePro.h"

namespace tessaro {

void TForm_SavePro::FormShow(QObject*)
{
    // At every opening typing replaces the suggested name: without this the
    // name is not selected, and a later opening keeps the focus on the
    // button pressed the time before.
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->selectAll();
}

}  // namespace tessaro
