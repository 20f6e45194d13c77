// The information dialog: facts about the file last loaded for the preview,
// read through the main window's probe each time it shows.
#pragma once

#include <QLabel>

#include <string>

#include "platform/ui/Form.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TCustomAVProbe;

class TForm_info : public TForm {
public:
    explicit TForm_info(QWidget* parent = nullptr);

    TSkinEdit* Edit1;   // file name
    TSkinEdit* Edit2;   // duration
    TSkinEdit* Edit3;   // bit rate
    TSkinEdit* edit4;   // folder
    TSkinButton* bsSkinButton1;  // "Open"
    TSkinEdit* edit5;   // file size
    TSkinEdit* edit6;   // creation time
    TSkinEdit* edit7;   // video codec
    TSkinEdit* edit8;   // frame size
    TSkinEdit* edit9;   // frame rate
    TSkinEdit* edit10;  // audio codec
    TSkinEdit* edit11;  // audio bit rate
    TSkinEdit* edit12;  // sample rate
    TSkinEdit* edit13;  // channels
    TSkinButton* Button_OK;
    TSkinButton* bsSkinButton2;  // "Cancel"

    // Set by the main window before it shows the dialog: its probe and the
    // preview file.
    TCustomAVProbe* Probe = nullptr;
    std::string FileName;

    void FormActivate(QObject* sender);
    void bsSkinButton1Click(QObject* sender);
    void FormClose(QObject* sender);

private:
    void CreateComponents();
};

// Created at start-up with the other forms; lives until the program ends.
extern TForm_info* Form_info;

}  // namespace tessaro
