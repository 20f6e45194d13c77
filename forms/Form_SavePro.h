// The "Save Profile As" prompt: a name edit with OK and Cancel. The save
// commands fill and read Edit1; its one handler (app/profiles) readies the
// name for typing whenever it shows.
#pragma once

#include <QLabel>

#include "platform/ui/Form.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TForm_SavePro : public TForm {
public:
    explicit TForm_SavePro(QWidget* parent = nullptr);

    QLabel* Label1;
    TSkinEdit* Edit1;
    TSkinButton* Button_OK;     // mrOk
    TSkinButton* bsSkinButton2;  // "Cancel", mrCancel

    void FormShow(QObject* sender);
};

}  // namespace tessaro
