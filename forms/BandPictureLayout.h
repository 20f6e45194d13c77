// What the effect and crop dialogs' layouts share: the source picture with
// its band and the result beside it, the row of "Preview", "Default", OK and
// Cancel, and the 50 ms preview timer. The handlers are virtual functions,
// written by the dialogs' behaviour (editing/band, editing/effect, editing/crop).
#pragma once

#include <QTimer>

#include "platform/ui/Form.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TBandPictureLayout : public TForm {
public:
    explicit TBandPictureLayout(QWidget* parent = nullptr);
    ~TBandPictureLayout() override;

    TPictureView* Image32;         // the source with the band
    TPictureView* Image;           // the result
    TSkinCheckBox* PREVIEW_CHECK;  // "Preview"
    TSkinButton* bsSkinButton14;   // "Default"
    TSkinButton* Button_OK;        // mrOk
    TSkinButton* button_cancel;    // mrCancel
    QTimer* Timer1;                // 50 ms, off at start

    virtual void FormActivate(QObject* sender) {}
    virtual void FormClose(QObject* sender) {}
    virtual void Button_OKClick(QObject* sender) {}
    virtual void button_cancelClick(QObject* sender) {}
    virtual void bsSkinButton14Click(QObject* sender) {}
    virtual void PREVIEW_CHECKClick(QObject* sender) {}
    virtual void Timer1Timer(QObject* sender) {}

protected:
    // The window and its two pictures, made first.
    void CreatePictures(const char* name, const char* caption, int height);
    // The bottom row with its top at buttonsTop, and the timer, made last.
    void CreateButtons(int buttonsTop);
};

}  // namespace tessaro
