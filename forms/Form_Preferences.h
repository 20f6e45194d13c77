// The preferences dialog. Its controls are the program's live settings: the
// batch, the snapshots, the clip mode and the update schedule read them as
// one record (Choices), and every change is written to "Setup.ini" at once.
// The layout is built here; the handlers are the settings subsystem's.
#pragma once

#include <QLabel>

#include <functional>

#include "platform/ui/Form.h"
#include "platform/ui/SkinControls.h"
#include "platform/ui/SkinRadioGroup.h"
#include "rules/preferences/SavedPreferences.h"

namespace tessaro {

class TForm_Preferences : public TForm {
public:
    explicit TForm_Preferences(QWidget* parent = nullptr);

    QLabel* Label1;  // "After Done:"
    TSkinComboBox* ComboBox1;
    TSkinRadioGroup* grpPriority;
    QLabel* Label2;  // "Snapshot Folder:"
    TSkinEdit* Edit2;
    TSkinButton* ZofButton1;
    TSkinButton* bsSkinButton4;  // "Open"
    QLabel* Label3;              // "Format:"
    TSkinComboBox* ComboBox2;
    QLabel* Label4;  // "Statistics:"
    TSkinSpinEdit* Edit4;
    TSkinButton* bsSkinButton1;  // "Zero"
    TSkinCheckBox* Sound_complete;
    TSkinEdit* Edit3;
    TSkinButton* ZofButton2;
    QLabel* Label5;  // "Mode:"
    QWidget* ClipPanel;
    TSkinRadioButton* Clip_1;  // "Accuracy"
    TSkinRadioButton* Clip_2;  // "Speed"
    TSkinCheckBox* update_check;
    TSkinComboBox* ComboBox3;
    TSkinButton* Button_now;  // "Update Now"
    TSkinButton* DefaultButton;
    TSkinButton* Button_OK;
    TSkinButton* button_cancel;  // Esc clicks it

    // Checks the After Done menu item of this index (0 to 5) in the main window.
    std::function<void(int index)> CheckAfterDoneItem;

    void FormCreate(QObject* sender);
    void FormActivate(QObject* sender);
    void ComboBox1Change(QObject* sender);
    void ComboBox2Change(QObject* sender);
    void ComboBox3Change(QObject* sender);
    void grpPriorityClick(QObject* sender);
    void Sound_completeClick(QObject* sender);
    void Clip_1Click(QObject* sender);
    void update_checkClick(QObject* sender);
    void Edit2Change(QObject* sender);
    void Edit3Change(QObject* sender);
    void Edit4Change(QObject* sender);
    void ZofButton1Click(QObject* sender);
    void ZofButton2Click(QObject* sender);
    void bsSkinButton4Click(QObject* sender);
    void bsSkinButton1Click(QObject* sender);
    void DefaultButtonClick(QObject* sender);
    // The update check, also run by the main window's schedule.
    void Button_nowClick(QObject* sender);
    void button_cancelClick(QObject* sender);

    // What the controls show now; the snapshot counter is apart.
    tsave Choices() const;
    int SnapshotNumber() const;
    // Each writes its key as a change by hand would.
    void SetSnapshotNumber(int number);
    void ChooseAfterDone(int index);
    // "Update Now" as the main window's schedule runs it: the button's own
    // click handler, its exceptions reported.
    void CheckForUpdatesNow();

private:
    void CreateComponents();
    // Set until the creation handler has filled the controls from the file.
    bool loading_ = true;
};

// Created at start-up with the other forms; lives until the program ends.
extern TForm_Preferences* Form_Preferences;

}  // namespace tessaro
