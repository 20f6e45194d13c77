// The converter's main window. The layout (forms/Form1.h) creates and binds
// every component; this class holds the window's state and its handlers,
// written one file per concern:
//   Form1.cpp               construction and destruction
//   Form1Shell.cpp          creation, showing, closing, output folder, menus
//   Form1TaskList.cpp       adding files and folders, selection, columns
//   Form1TaskCommands.cpp   remove, clear, check, select, command enabling
//   Form1SettingsPanel.cpp  applying profiles, the panel's combos, the dialog
//   Form1ProfileMenu.cpp    the profile menu and the profile bar
//   Form1Batch.cpp          the batch run and the converter's events
//   Form1AfterDone.cpp      the After Done menu and the tray
//   Form1Player.cpp         the preview player panel
//   Form1Snapshot.cpp       snapshots and the snapshot folder
//   Form1Editing.cpp        effect, clip, crop, merge and information commands
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QHash>
#include <QIcon>

#include "rules/batch/BatchRun.h"
#include "rules/profiles/UserProfiles.h"
#include "media/converter/ConverterEvents.h"
#include "media/converter/OptionRecords.h"
#include "forms/Form1.h"
#include "platform/core/StringList.h"
#include "rules/player/SeekSliderDrag.h"

namespace tessaro {

class TAVProbe;
class TClipPlayerView;
class TCompletionSound;
class TCustomFFConverter;
class TFFConverter;
class TFFPlayer;
class TMergePlan;
class TMergeTemporaries;
struct TMergedItem;
class TOverlaySource;
class TTaskFrameEffects;
class TForm_seting;
class TForm_SavePro;
enum TPlayState : int;

class TForm1 : public TForm1Layout {
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- Shell (Form1Shell.cpp) ----
    void FormCreate(QObject* sender) override;
    void FormShow(QObject* sender) override;
    void FormActivate(QObject* sender) override;
    void FormClose(QObject* sender) override;
    void FormDestroy(QObject* sender) override;
    void ZofButton5Click(QObject* sender) override;
    void bsSkinButton1Click(QObject* sender) override;
    void Exit1Click(QObject* sender) override;
    void N5671Click(QObject* sender) override;
    void HomePage1Click(QObject* sender) override;
    void ProductPage1Click(QObject* sender) override;
    void Help2Click(QObject* sender) override;
    void Email1Click(QObject* sender) override;
    void About1Click(QObject* sender) override;
    void video_nameChange(QObject* sender) override;
    // Whether the creation handler got through (libraries and catalogue loaded).
    bool Created() const { return created_; }
    // Output file of the last task that finished.
    std::string LastOutputFile;
    // The output folder as Setup.ini or the folder prompt gave it, byte for
    // byte (a name that is not UTF-8 stays as it is); video_name1 shows it.
    std::string OutputFolder;
    void SetOutputFolder(const std::string& folder);
    // Today as "YYYY-MM-DD" for the update schedule; tests choose the day.
    std::function<std::string()> Today;
    // Brings the window forward for a second start of the program.
    void BringForward();
    // The session ends the program (SIGTERM, SIGINT, SIGHUP): as the tray's
    // "Exit", without its question.
    void EndOnSignal();

    // ---- Task list (Form1TaskList.cpp, Form1TaskCommands.cpp) ----
    void ZofButton_addClick(QObject* sender) override;
    void N1231Click(QObject* sender) override;
    void N34531Click(QObject* sender) override;
    void Tree1Change(TTaskNode* node) override;
    void Tree1Checked(TTaskNode* node) override;
    void Tree1Click(QObject* sender) override;
    QMenu* Tree1GetPopupMenu(TTaskNode* node) override;
    bool Tree1FocusChanging(TTaskNode* node) override;
    void ZofButton_removeClick(QObject* sender) override;
    void Remove2Click(QObject* sender) override;
    void Remove1Click(QObject* sender) override;
    void Clear1Click(QObject* sender) override;
    void Clear2Click(QObject* sender) override;
    void SelectAll1Click(QObject* sender) override;
    void CheckAll1Click(QObject* sender) override;
    void CheckAll2Click(QObject* sender) override;
    void UncheckAll1Click(QObject* sender) override;
    void UncheckAll2Click(QObject* sender) override;
    // Adds the files in order, the last one selected and previewed.
    void AddFiles(const std::vector<std::string>& paths);
    // Adds the media files directly in Folder (no subfolders).
    void AddFolder(const std::string& folder);
    // Probes one file into a new selected task; null when the probe refused it.
    TTaskNode* ProbeIntoNewTask(const std::string& path);
    // The enabled state of every command, from the list and its selection.
    void UpdateCommands();
    // Fits the list's columns to the catalogue's profile names.
    void FitTaskListColumns();
    // The first selected node's root task; null with no selection.
    TTaskNode* SelectedRoot() const;
    TAVProbe& Probe() { return *probe_; }

    // ---- Settings panel and profile settings dialog (Form1SettingsPanel.cpp) ----
    void Video_sizeChange(QObject* sender) override;
    void Button_setClick(QObject* sender) override;
    void ProfileSettings1Click(QObject* sender) override;
    void Saveprofileas1Click(QObject* sender) override;
    // Copies profile P into every selected root task it fits and fills the
    // panel; leaves Busy set (its callers clear it). Answers how many took it.
    int ApplyProfile(int32_t p);
    // Fills the panel from a task and its profile.
    void FillSettingsPanel(TTree& task, int32_t p);
    // Empties the eight profile combos.
    void ClearSettingsPanel();
    TForm_seting* SettingsDialog() const { return Form_seting_.get(); }
    TForm_SavePro* SaveProfileDialog() const { return Form_SavePro_.get(); }

    // ---- Profile menu and profile bar (Form1ProfileMenu.cpp) ----
    void PROMENUClick(QAction* sender) override;
    void MYMeasureItem(QAction* sender, int& width, int& height) override;
    void MYDrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) override;
    void profile_barMouseEnter(QObject* sender) override;
    void profile_barMouseLeave(QObject* sender) override;
    void profile_barMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                              int y) override;
    void profile_barMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                            int y) override;
    void Button_profileClick(QObject* sender) override;
    void casdf1Click(QObject* sender) override;
    void ChangeProfile1Click(QObject* sender) override;
    // Removes every item and adds the categories and their profiles.
    void BuildProfileMenu();
    // Refills "Recent" from Setup.ini.
    void RebuildRecentMenu();
    // Refills "User Defined" after a save.
    void RebuildUserMenu(const std::vector<TUserProfileItem>& items);
    // Bar states: 0 normal, 1 hover, 2 pressed.
    void DrawProfileBar(int state);
    // The default profile's caption and icon on the bar.
    void ShowDefaultProfileOnBar();
    // The category item I (0 "Recent" ... 13 "User Defined").
    TProfileMenu* CategoryMenu(int i) const { return categoryMenus_[i]; }
    bool OpenLastCategory = false;
    std::string CurrentProfileCaption;
    int32_t CurrentProfileCategory = 0;

    // ---- Batch (Form1Batch.cpp) ----
    void ZofButton_RUNClick(QObject* sender) override;
    void StartConversion1Click(QObject* sender) override;
    void Timer_mergeTimer(QObject* sender) override;
    void Timer_closeTimer(QObject* sender) override;
    void FFConverterProgress(TCustomFFConverter* sender, PProgressInfo info);
    void FFConverterPreviewBitmap(TCustomFFConverter* sender, const TPreviewInfo& info);
    // On the task's conversion thread: touches only the task's own entry of
    // hookEffects_, never a window or the task list.
    void FFConverterCustomHook(TCustomFFConverter* sender, PHookInfo info);
    void FFConverterTerminate(TCustomFFConverter* sender, const TTerminateInfo& info);
    TFFConverter& Converter() { return *FFConverter; }
    std::unique_ptr<TFFConverter> FFConverter;
    // The batch's plan and run state; main thread only.
    TBatchRun Batch;
    TEngineTaskIds& EngineTaskIds = Batch.EngineTaskIds;
    // The option builders for CurrentTask.
    TInputOptions BuildInputOptions();
    TOutputOptions BuildOutputOptions();
    int AddTaskInput(int taskIndex, TInputOptions& input, bool first);
    bool SetTaskOutput(int taskIndex, TOutputOptions& output);
    // The root (or any node, when AllLevels) whose record has this id; null when none.
    TTaskNode* NodeOfTaskId(int32_t id, bool allLevels = false) const;
    // The batch has ended: the progress window at "Finish", the tray at 100 %.
    void ShowBatchFinished();
    TCompletionSound& CompletionSound() { return *completionSound_; }

    // ---- After done and tray (Form1AfterDone.cpp) ----
    void NoActions1Click(QObject* sender) override;
    void Exit3Click(QObject* sender) override;
    void OpenDestinationFolder1Click(QObject* sender) override;
    void ExitandOpenDestinaltionFolder1Click(QObject* sender) override;
    void RestartComputer1Click(QObject* sender) override;
    void ShutDown1Click(QObject* sender) override;
    void OpenWindow1Click(QObject* sender) override;
    void TrayIcon1DblClick(QObject* sender) override;
    void TrayIcon1MouseDown(QObject* sender) override;
    void TrayIcon1MouseUp(QObject* sender) override;
    void Pause1Click(QObject* sender) override;
    void Exit2Click(QObject* sender) override;
    // The preferences' After Done combo checks the menu item of its index.
    void BindAfterDoneMenu();
    // Runs the chosen action of a finished batch.
    void RunAfterDoneAction();
    // Sends the program to the tray (or minimises it without a tray).
    void SendToTray();
    // The program sits in the tray (sent there and not brought back).
    bool InTray() const;
    // Whether the desktop has a system tray; tests choose.
    std::function<bool()> SystemTrayAvailable;
    // The tray's picture (0 to 10) and hint.
    void SetTrayImage(int index, const std::string& hint);
    int TrayImage() const { return trayImage_; }

    // ---- Player panel (Form1Player.cpp) ----
    void ZofButton_playClick(QObject* sender) override;
    void ZofButton_pauseClick(QObject* sender) override;
    void ZofButton_stopClick(QObject* sender) override;
    void ZofButton_shotClick(QObject* sender) override;
    void ZofButton_openClick(QObject* sender) override;
    void bsSkinSlider2Change(QObject* sender) override;
    void bsSkinSlider2MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                int y) override;
    void bsSkinSlider2MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                              int y) override;
    void SOUND_VOLChange(QObject* sender) override;
    void SOUND_ONClick(QObject* sender) override;
    void SOUND_OFFClick(QObject* sender) override;
    void FFPlayerFileOpen(int64_t duration);
    void FFPlayerPosition(int64_t pts);
    void FFPlayerState(TPlayState state);
    // Binds the player's events and the host panel to this window.
    void BindPlayer();
    TFFPlayer& Player() { return *FFPlayer; }
    std::unique_ptr<TFFPlayer> FFPlayer;
    // The clip dialog, which borrows the player: while it shows, the player's
    // events drive its controls (forms/controls/ClipPlayerView.h). Set by the dialog.
    TClipPlayerView* ClipPlayer = nullptr;
    // Play enabled; pause, stop, snapshot and the seek slider disabled.
    void SetPlayerButtonsStopped();

    // ---- Editing commands (Form1Editing.cpp) ----
    void button_effectClick(QObject* sender) override;
    void Effects1Click(QObject* sender) override;
    void Effect1Click(QObject* sender) override;
    void button_clipClick(QObject* sender) override;
    void Clip1Click(QObject* sender) override;
    void AddClip1Click(QObject* sender) override;
    void Button_CropClick(QObject* sender) override;
    void Crop1Click(QObject* sender) override;
    void AddCrop1Click(QObject* sender) override;
    void button_mergeClick(QObject* sender) override;
    void Merge1Click(QObject* sender) override;
    // After the merge dialog's OK: the singles that stayed keep their place,
    // returning members and every merged item are appended as tasks.
    void RebuildMergeGroups(const TMergePlan& plan);
    // Deletes every root task the plan does not keep single; the ids kept.
    std::set<int32_t> KeepSingleTasks(const TMergePlan& plan);
    // Adds one joined item of the plan with its members and effect lines.
    void AddMergedGroup(const TMergedItem& item);
    void INFO1Click(QObject* sender) override;
    void Information1Click(QObject* sender) override;
    // After an edit of a task's effect, clip or crop: when its output would
    // change, a task with a profile is to be converted again ("Ready").
    void AfterOutputEdit(TTree& task, const TTree& before);

private:
    // Task list.
    std::unique_ptr<TAVProbe> probe_;
    // Adding files runs other events between the files (the program's end
    // among them): how deep such loops are nested, and the scope of one. A
    // loop leaves at its next step once the window has closed; the probe it
    // uses goes only when the last one has left.
    int addingDepth_ = 0;
    bool probeFreeDeferred_ = false;  // the close handler left it to the loop
    class TAddingScope {
    public:
        explicit TAddingScope(TForm1& form) : form_(form) { ++form_.addingDepth_; }
        ~TAddingScope()
        {
            if (--form_.addingDepth_ == 0 && form_.probeFreeDeferred_)
                form_.FreeProbeAfterClose();
        }
        TAddingScope(const TAddingScope&) = delete;
        TAddingScope& operator=(const TAddingScope&) = delete;

    private:
        TForm1& form_;
    };
    // Frees the shared probe (the close handler's), unless adding still runs.
    void FreeProbeAfterClose();
    // The file the probe holds open right after adding it, and its text.
    std::string probeOpenPath_;
    std::string probeInfoText_;
    // Clears the panel and the commands that need a selection.
    void AfterSelectionEmptied();
    // Shows Path in the preview (its duration, the player stopped); false
    // when the probe raised.
    bool ShowPreviewFile(const std::string& path);
    // Fills the settings panel from the selected root task, or clears it.
    void ShowTaskSettings(TTaskNode& root);
    // Settings panel.
    std::unique_ptr<TForm_seting> Form_seting_;
    std::unique_ptr<TForm_SavePro> Form_SavePro_;
    void BindSettingsDialog();
    // The dialog's combos take the panel's items and positions (Always: even while hidden).
    void MirrorPanelIntoDialog(bool always);
    // Profile menu.
    std::array<TProfileMenu*, 14> categoryMenus_{};
    QAction* AddProfileItem(TProfileMenu* menu, char letter, int32_t index, const std::string& caption = {});
    // Pops the menu up at At; opens the last used category when asked to.
    void ShowProfileMenu(const QPoint& at);
    // The profile items' descriptions: a font at which the catalogue's fit
    // the lines their items are measured for.
    QFont descriptionFont_;
    void ChooseDescriptionFont();
    // The lines Item's description wraps onto in its item (0 for none). Every
    // item of a menu is measured against all of its menu, so a description's
    // wrap is laid out once for the font.
    int DescriptionLines(const QAction* item) const;
    mutable QHash<QString, int> descriptionLines_;
    // Shell.
    bool created_ = false;
    bool startupShown_ = false;  // the show handler's start-up work has run
    bool closed_ = false;        // the close handler has run
    bool endingOnSignal_ = false;  // the session is ending the program
    // After a batch: the engine's events detached, its tasks stopped, the probe freed.
    void StopEngineForClose();
    // Player panel (Form1Player.cpp).
    bool ClipDialogShowing() const;
    void ClipPlayerPosition(int64_t pts);
    TSeekSliderDrag seekSlider_;  // bsSkinSlider2's drag
    // Batch.
    std::unique_ptr<TOverlaySource> overlay_;
    // Per engine task, the frame effects of a task with effects (null for the
    // others). Sized and filled on the main thread before the engine starts;
    // while the batch runs, entry I is touched only by task I's conversion
    // thread until the task's end event, when the main thread hands its
    // region back to the task's record and frees it. The vector itself does
    // not change while a task runs.
    std::vector<std::unique_ptr<TTaskFrameEffects>> hookEffects_;
    std::unique_ptr<TCompletionSound> completionSound_;
    // The merge members' temporaries this copy of the program claims; shared
    // with the converter's tasks, which claim a temporary's new name.
    std::shared_ptr<TMergeTemporaries> mergeTemporaries_;
    // The failure notices still to show, in the order the tasks failed.
    std::deque<std::string> failureNotices_;
    bool failureNoticeOpen_ = false;
    bool afterDonePending_ = false;
    // A failed task's notice, shown after its event has returned.
    void QueueFailureNotice(const std::string& text);
    void ShowFailureNotices();
    void BindProgressWindow();
    // The roots of the list as the planner reads them.
    std::vector<TBatchRoot> BatchRoots() const;
    // Adds the plan's tasks to the engine; false when the start gave up.
    bool AddPlannedTasks();
    // Opens Old Film's overlay and prepares each hooked task's effects;
    // false (after the warning) when the overlay file is missing.
    bool PrepareFrameEffects();
    // Shows the progress window for the batch and tidies the list after it;
    // false when the program closed from the tray.
    bool RunBatchModally();
    // A task's frame effects are done: its region goes back to its record.
    void HandBackFrameEffects(int taskIndex);
    // Sets up group G's join task over the scratch record; false on the
    // merge error (the batch then ends).
    bool AddJoinTask(const TJoinGroup& group, TTree& scratch);
    // The join pass's output could not be set: the batch ends with the error.
    void AbandonJoinPass();
    // A start that could not set up any task: the engine tasks it added are
    // released before the warning shows.
    void AbandonBatchStart(const std::string& message);
    // The first input file of the engine task at taskIndex, for notices.
    std::string FailedTaskFile(int taskIndex);
    void FinishBatch(bool withAfterDone);
    // Runs the finished batch's action once no failure notice or stop
    // question holds it back, unless the user stopped the batch.
    void RunPendingAfterDone();
    // The list was cleared: the engine tasks of the last batch go, and the
    // memory they and the list held with them (none while a batch works).
    void ReleaseLastBatch();
    // Tray.
    bool inTray_ = false;
    // The tray's "Exit" closes the progress window; the main window follows it.
    bool exitRequested_ = false;
    // The tray's "Exit" (asking before it stops a running batch) and the
    // session's end (not asking).
    void EndProgram(bool askFirst);
    // The members are converted and their join is due or being written: a
    // stop now would leave a cut joined file under its final name.
    bool JoinUnderWay() const;
    // The session ended the program during the join pass: the join runs to
    // its end, then the program ends (EndAfterJoin).
    bool finishJoinThenEnd_ = false;
    // Lets a join held by a pause go on once no question holds it.
    void KeepJoinGoing();
    void EndAfterJoin();
    int trayImage_ = 0;
    std::array<QIcon, 11> trayIcons_;  // the tray images, made on first use
};

}  // namespace tessaro
