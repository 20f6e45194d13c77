// The "Crop" dialog's layout: the task's picture with a band marking the part
// kept, the cropped part beside it, the four edges as numbers and the size,
// and "Preview", "Default", OK and Cancel. The handlers are written by
// TForm_crop (editing/crop/CropDialog.h).
#pragma once

#include <QLabel>

#include "forms/BandPictureLayout.h"

namespace tessaro {

class TForm_cropLayout : public TBandPictureLayout {
public:
    explicit TForm_cropLayout(QWidget* parent = nullptr);
    ~TForm_cropLayout() override;

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    TSkinSpinEdit* edit1;   // "Left:"
    TSkinSpinEdit* edit2;   // "Right:"
    TSkinSpinEdit* edit3;   // "Top:"
    TSkinSpinEdit* edit4;   // "Bottom:"
    TSkinSpinEdit* edit_x;  // read-only: the cropped width
    TSkinSpinEdit* edit_y;  // read-only: the cropped height

    virtual void edit1Change(QObject* sender) {}
    virtual void edit2Change(QObject* sender) {}
    virtual void edit3Change(QObject* sender) {}
    virtual void edit4Change(QObject* sender) {}

private:
    void CreateComponents();
};

}  // namespace tessaro
