// The main window's layout: every component by its design name, with its
// place, caption and event binding. The handlers are declared here as
// virtual functions and written by TForm1 (app/Form1.h), one file per concern.
#pragma once

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTimer>

#include "forms/controls/PlayerControls.h"
#include "forms/controls/ProfileMenu.h"
#include "forms/controls/TaskTree.h"
#include "forms/controls/ZofButton.h"
#include "forms/controls/ZofImage.h"
#include "platform/ui/PlayerHostPanel.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/SkinControls.h"

namespace tessaro {

class TForm1Layout : public QMainWindow, public TPlayerControls {
public:
    explicit TForm1Layout(QWidget* parent = nullptr);
    ~TForm1Layout() override;

    // Main menu.
    QMenu* File1;
    QAction* N1231;           // "Add Files"
    QAction* N34531;          // "Add Folder"
    QAction* Information1;    // "Information"
    QAction* Saveprofileas1;  // "Save profile as..."
    QAction* N5671;           // "Preferences..."
    QAction* Exit1;           // "Exit"
    QMenu* Edit1;
    QAction* Remove2;
    QAction* Clear1;
    QAction* SelectAll1;
    QAction* CheckAll1;
    QAction* UncheckAll1;
    QAction* ProfileSettings1;  // "Profile Settings"
    QMenu* Tools1;
    QAction* casdf1;  // "Add Profile"
    QAction* Effects1;
    QAction* Clip1;
    QAction* Crop1;
    QAction* Merge1;
    QMenu* Actions1;
    QAction* StartConversion1;
    QMenu* AfterDone1;  // "After Done": radio items of one group
    QActionGroup* AfterDoneGroup;
    QAction* NoActions1;
    QAction* Exit3;
    QAction* OpenDestinationFolder1;
    QAction* ExitandOpenDestinaltionFolder1;
    QAction* RestartComputer1;
    QAction* ShutDown1;
    QMenu* Help1;
    QAction* HomePage1;
    QAction* ProductPage1;
    QAction* Help2;
    QAction* Email1;
    QAction* About1;

    // Task list popup.
    QMenu* TreePopupMenu;
    QAction* ChangeProfile1;
    QAction* Effect1;    // "Add Effect"
    QAction* AddClip1;   // "Add Clip"
    QAction* AddCrop1;   // "Add Crop"
    QAction* Remove1;
    QAction* INFO1;      // "Information"
    QAction* Clear2;
    QAction* CheckAll2;
    QAction* UncheckAll2;

    // The profile menu; built at start-up.
    TProfileMenu* PROMenu;

    // Tray.
    QSystemTrayIcon* TrayIcon1;
    QMenu* TrayPopupMenu2;  // owned by the window, with no parent widget
    QAction* OpenWindow1;
    QAction* Pause1;
    QAction* Exit2;

    // Player panel; its seek slider, time labels, play, pause, stop and sound
    // controls are the TPlayerControls ones.
    TPlayerHostPanel* Panel1;
    TZofButton* ZofButton_shot;
    TZofButton* ZofButton_open;

    // Task list and its commands.
    TTaskTree* Tree1;
    QLabel* MAIN_LOGO;  // start picture over the empty list
    TZofButton* ZofButton_add;
    TZofButton* ZofButton_ADD1;
    TZofButton* ZofButton_remove;
    TSkinButton* button_effect;
    TSkinButton* button_clip;
    TSkinButton* Button_Crop;
    TSkinButton* button_merge;
    QPlainTextEdit* mmoLog;      // hidden: probe errors

    // Settings panel.
    QWidget* Panel_setting;
    QLabel* Label_size;
    TSkinComboBox* Video_size;
    QLabel* Label_vbitrate;
    TSkinComboBox* video_quality;
    QLabel* Label_vencoder;
    TSkinComboBox* Video_Encoder;
    QLabel* Label_framerate;
    TSkinComboBox* Video_FrameRate;
    QLabel* Label_aspect;
    TSkinComboBox* AspectRatio;
    QLabel* Label_norm;  // hidden
    TSkinComboBox* Norm;  // hidden
    QLabel* Label_channels;
    TSkinComboBox* Channels;
    QLabel* Label_aencoder;
    TSkinComboBox* Audio_Encoder;
    QLabel* Label_volume;
    TSkinComboBox* Audio_Volume;
    QLabel* Label_abitrate;
    TSkinComboBox* audio_quality;
    QLabel* Label_samplerate;
    TSkinComboBox* Audio_SampleRate;

    // Profile bar.
    QLabel* Label_profile;  // "Output Profile:"
    TZofImage* profile_bar;
    QImage profile_bak;  // the bar's three states stacked, 21 rows each
    TSkinButton* Button_profile;  // hidden "Profile"
    TSkinButton* Button_set;      // hidden "Advanced"

    // Bottom row.
    QLabel* Label_folder;  // "Output Folder:"
    TSkinEdit* video_name1;
    TZofButton* ZofButton5;       // "..."
    TSkinButton* bsSkinButton1;   // "Open"
    QLabel* Label_name;           // hidden "Output Name:"
    TSkinEdit* video_name;        // hidden
    TZofButton* ZofButton_RUN;

    QTimer* Timer_merge;  // 500 ms, off until needed
    QTimer* Timer_close;  // 1000 ms, off until needed

    // The file and folder prompts.
    TFilePrompt OpenDialog1;
    TFilePrompt FolderBrowseDlg1;

    // Handlers. Shell.
    virtual void FormCreate(QObject* sender) {}
    virtual void FormShow(QObject* sender) {}
    virtual void FormActivate(QObject* sender) {}
    virtual void FormClose(QObject* sender) {}
    virtual void FormDestroy(QObject* sender) {}
    virtual void ZofButton5Click(QObject* sender) {}
    virtual void bsSkinButton1Click(QObject* sender) {}
    virtual void Exit1Click(QObject* sender) {}
    virtual void N5671Click(QObject* sender) {}
    virtual void HomePage1Click(QObject* sender) {}
    virtual void ProductPage1Click(QObject* sender) {}
    virtual void Help2Click(QObject* sender) {}
    virtual void Email1Click(QObject* sender) {}
    virtual void About1Click(QObject* sender) {}
    virtual void video_nameChange(QObject* sender) {}
    // Task list.
    virtual void ZofButton_addClick(QObject* sender) {}
    virtual void N1231Click(QObject* sender) {}
    virtual void N34531Click(QObject* sender) {}
    virtual void Tree1Change(TTaskNode* node) {}
    virtual void Tree1Checked(TTaskNode* node) {}
    virtual void Tree1Click(QObject* sender) {}
    virtual QMenu* Tree1GetPopupMenu(TTaskNode* node) { return nullptr; }
    virtual bool Tree1FocusChanging(TTaskNode* node) { return true; }
    virtual void ZofButton_removeClick(QObject* sender) {}
    virtual void Remove2Click(QObject* sender) {}
    virtual void Remove1Click(QObject* sender) {}
    virtual void Clear1Click(QObject* sender) {}
    virtual void Clear2Click(QObject* sender) {}
    virtual void SelectAll1Click(QObject* sender) {}
    virtual void CheckAll1Click(QObject* sender) {}
    virtual void CheckAll2Click(QObject* sender) {}
    virtual void UncheckAll1Click(QObject* sender) {}
    virtual void UncheckAll2Click(QObject* sender) {}
    // Settings panel.
    virtual void Video_sizeChange(QObject* sender) {}
    virtual void Button_setClick(QObject* sender) {}
    virtual void ProfileSettings1Click(QObject* sender) {}
    virtual void Saveprofileas1Click(QObject* sender) {}
    // Profile menu and bar.
    virtual void PROMENUClick(QAction* sender) {}
    virtual void MYMeasureItem(QAction* sender, int& width, int& height) {}
    virtual void MYDrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {}
    virtual void profile_barMouseEnter(QObject* sender) {}
    virtual void profile_barMouseLeave(QObject* sender) {}
    virtual void profile_barMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                      int x, int y) {}
    virtual void profile_barMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                    int x, int y) {}
    virtual void Button_profileClick(QObject* sender) {}
    virtual void casdf1Click(QObject* sender) {}
    virtual void ChangeProfile1Click(QObject* sender) {}
    // Batch.
    virtual void ZofButton_RUNClick(QObject* sender) {}
    virtual void StartConversion1Click(QObject* sender) {}
    virtual void Timer_mergeTimer(QObject* sender) {}
    virtual void Timer_closeTimer(QObject* sender) {}
    // Tray.
    virtual void OpenWindow1Click(QObject* sender) {}
    virtual void TrayIcon1DblClick(QObject* sender) {}
    virtual void TrayIcon1MouseDown(QObject* sender) {}
    virtual void TrayIcon1MouseUp(QObject* sender) {}
    virtual void Pause1Click(QObject* sender) {}
    virtual void Exit2Click(QObject* sender) {}
    // After done.
    virtual void NoActions1Click(QObject* sender) {}
    virtual void Exit3Click(QObject* sender) {}
    virtual void OpenDestinationFolder1Click(QObject* sender) {}
    virtual void ExitandOpenDestinaltionFolder1Click(QObject* sender) {}
    virtual void RestartComputer1Click(QObject* sender) {}
    virtual void ShutDown1Click(QObject* sender) {}
    // Player panel (besides the TPlayerControls handlers).
    virtual void ZofButton_shotClick(QObject* sender) {}
    virtual void ZofButton_openClick(QObject* sender) {}
    // Editing commands.
    virtual void button_effectClick(QObject* sender) {}
    virtual void Effects1Click(QObject* sender) {}
    virtual void Effect1Click(QObject* sender) {}
    virtual void button_clipClick(QObject* sender) {}
    virtual void Clip1Click(QObject* sender) {}
    virtual void AddClip1Click(QObject* sender) {}
    virtual void Button_CropClick(QObject* sender) {}
    virtual void Crop1Click(QObject* sender) {}
    virtual void AddCrop1Click(QObject* sender) {}
    virtual void button_mergeClick(QObject* sender) {}
    virtual void Merge1Click(QObject* sender) {}
    virtual void INFO1Click(QObject* sender) {}
    virtual void Information1Click(QObject* sender) {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CreateComponents();
    void CreateMenus();
    void CreatePlayerPanel(QWidget* client);
    void CreateTaskList(QWidget* client);
    void CreateSettingsPanel(QWidget* client);
    void CreateBottomRows(QWidget* client);
};

}  // namespace tessaro
