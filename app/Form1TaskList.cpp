// The task list: adding files and folders, probing them, the selection.
#include "app/Form1.h"

#include <QApplication>

#include <algorithm>

#include "rules/texts/TimeTexts.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/FolderScan.h"
#include "rules/tasks/TaskGlobals.h"
#include "rules/tasks/TaskRecord.h"
#include "media/player/FFPlayer.h"
#include "media/probe/AVProbe.h"
#include "platform/core/MainThread.h"

namespace tessaro {
namespace {

// Pairs of a shown name and its semicolon-separated patterns, all joined by "|".
constexpr const char* kOpenDialogFilter =
    "AVI|*.avi;*.avm;*.avs|MPEG|*.mpg;*.mpeg;*.m1v;*.mp2;*.dat|Windows Media|*.wmv;*.wm;*.asf|DVD|*.vob|"
    "MicroSoft TV|*.dvr-ms|RealMedia|*.rm;*.rmvb|Flash Video|*.flv|QuickTime|*.mov|"
    "Other Video Files|*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv|"
    "All Supported Audio Files|*.mp3;*.aac;*.wav;*.wma;*.cda;*.flac;*.m4a;*.mid;*.mka;*.mp2;*.mpa;*.mpc;*.ape;"
    "*.ofr;*.ogg;*.ra;*.wv;*.tta;*.ac3;*.dts|"
    "All Supported Video Files|*.avi;*.avm;*.avs;*.mpg;*.mpeg;*.m1v;*.mp2;*.dat;*.wmv;*.wm;*.asf;*.vob;"
    "*.dvr-ms;*.rm;*.rmvb;*.flv;*.mov;*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv|"
    "All Supported Audio/Video Files|*.avi;*.avm;*.avs;*.mpg;*.mpeg;*.m1v;*.mp2;*.dat;*.wmv;*.wm;*.asf;*.vob;"
    "*.dvr-ms;*.rm;*.rmvb;*.flv;*.mov;*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.mp3;*.aac;*.wav;*.wma;"
    "*.cda;*.flac;*.m4a;*.mid;*.mka;*.mpa;*.mpc;*.ape;*.ofr;*.ogg;*.ra;*.wv;*.tta;*.ac3;*.dts|"
    "All Files *.*|*";

// The types the profiles write, which Add Folder takes beside its own list.
std::vector<std::string> ProfileExtensions()
{
    // Each extension appears once, in the order of the first profile that uses it. Duplicates
    // among profiles are dropped.
    std::vector<std::string> extensions;
    for (const TFormat& profile : Profiles)
        if (std::find(extensions.begin(), extensions.end(), profile.Extension) == extensions.end())
            extensions.push_back(profile.Extension);
    return extensions;
}

// The hourglass while files are probed.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Because the restore happens in the destructor, the cursor comes back even when probing
    // throws out of the scope.
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void TForm1::FitTaskListColumns()
{
    QStringList names;
    // Only the built-in profiles give names for fitting the columns: indices 0 to
    // LastBuiltinProfile, cut short by the list's size.
    for (int32_t p = 0; p <= LastBuiltinProfile && p < static_cast<int32_t>(Profiles.size()); ++p)
        names << QString::fromStdString(Profiles[static_cast<size_t>(p)].Name);
    Tree1->FitColumns(names);
}

void TForm1::ZofButton_addClick(QObject* sender)
{
    OpenDialog1.Filter = kOpenDialogFilter;
    // "All Files", the last entry, at first.
    OpenDialog1.FilterIndex = 12;
    std::vector<std::string> chosen;
    if (ShowFilePrompt(OpenDialog1, chosen) && !chosen.empty())
        AddFiles(chosen);
}

void TForm1::N1231Click(QObject* sender) { ZofButton_addClick(sender); }

void TForm1::N34531Click(QObject* sender)
{
    TFilePrompt prompt;
    prompt.Kind = TPromptKind::pkFolder;
    prompt.Caption = "Please Select Folder...";
    std::vector<std::string> chosen;
    if (ShowFilePrompt(prompt, chosen) && !chosen.empty() && !chosen.front().empty())
        AddFolder(chosen.front());
}

void TForm1::AddFiles(const std::vector<std::string>& paths)
{
    TAddingScope adding(*this);
    {
        TWaitCursor wait;
        Busy = true;
        ZofButton_add->setEnabled(false);
        ZofButton_ADD1->setEnabled(false);
        // Busy is dropped just before the last file, so only that file's selection reaches
        // Tree1Change. With three files, the first two are added under Busy and the third without
        // it.
        for (size_t i = 0; i < paths.size(); ++i) {
            // Only the last file's selection reaches the selection handler.
            if (i + 1 == paths.size())
                Busy = false;
            // Letting the window handle messages between files is also how a close can happen
            // midway through the loop.
            ProcessMessages();
            // The program ended meanwhile: nothing more is added.
            if (closed_)
                break;
            ProbeIntoNewTask(paths[i]);
        }
        Busy = false;
        ZofButton_add->setEnabled(true);
        ZofButton_ADD1->setEnabled(true);
    }
    if (closed_)
        return;
    Tree1->setFocus();
    UpdateCommands();
}

void TForm1::AddFolder(const std::string& folder)
{
    TAddingScope adding(*this);
    ProcessMessages();
    TTaskNode* last = nullptr;
    {
        TWaitCursor wait;
        Busy = true;
        // Unlike AddFiles, every file is added under Busy, and only the last node added
        // successfully reaches Tree1Change at the end.
        for (const std::string& path : MediaFilesInFolder(folder, ProfileExtensions())) {
            ProcessMessages();
            // The program ended meanwhile: nothing more is added.
            if (closed_)
                break;
            try {
                if (TTaskNode* node = ProbeIntoNewTask(path))
                    last = node;
            } catch (...) {
                // A file whose probing throws leaves the probe closed and forgotten, and the loop
                // goes on with the next file.
                probe_->CloseFile();
                probeOpenPath_.clear();
            }
        }
        Busy = false;
    }
    if (closed_)
        return;
    Tree1->setFocus();
    Tree1Change(last);
    // Messages are handled once more after the selection change, so the close check is repeated
    // before UpdateCommands.
    ProcessMessages();
    if (closed_)
        return;
    UpdateCommands();
}

// Returns null for a closed window, a path that is not a regular file, or a file the probe cannot
// load; the last two are logged to mmoLog. Otherwise the task is added as a new root, selected,
// and given the default profile.
TTaskNode* TForm1::ProbeIntoNewTask(const std::string& path)
{
    if (closed_)
        return nullptr;
    probeOpenPath_.clear();
    // Any other kind of file cannot be opened as media; a FIFO would hold
    // the window until another program writes to it.
    if (!IsRegularFile(path)) {
        mmoLog->appendPlainText(QString::fromStdString(path + ": Not a regular file"));
        return nullptr;
    }
    if (!probe_->LoadFile(path)) {
        mmoLog->appendPlainText(QString::fromStdString(probe_->LastErrMsg()));
        return nullptr;
    }
    // While this path and probeInfoText_ are set, a ShowPreviewFile for the same file reuses the
    // info text instead of loading the file a second time.
    probeOpenPath_ = path;
    MAIN_LOGO->hide();

    TProbeFacts facts;
    facts.Path = path;
    probe_->GetFileInfoText(facts.InfoText);
    TFileStreamInfo file;
    probe_->GetFileStreamInfo(file);
    facts.Duration = file.Duration;
    facts.AudioStreams = probe_->AudioStreamCount();
    facts.VideoStreams = probe_->VideoStreamCount();
    // For an audio-only file, the video fields keep their default values.
    if (facts.VideoStreams > 0) {
        TVideoStreamInfo video;
        probe_->GetVideoStreamInfo(video);
        facts.Width = video.Width;
        facts.Height = video.Height;
        facts.Rotation = video.Rotation;
        facts.DisplayAspectRatio = video.DisplayAspectRatio;
    }
    probeInfoText_ = facts.InfoText;
    Label7->setText(QString::fromStdString(TotalTimeTextOf(facts.InfoText)));

    TTaskNode* node = Tree1->AddRoot(NewTaskRecord(facts, TakeTaskId()));
    Tree1->SelectOnly(node);
    ApplyProfile(DefaultProfile);

    // The probe is closed only after the profile has been applied, and the path is cleared so that
    // a later preview loads the file anew.
    probe_->CloseFile();
    probeOpenPath_.clear();
    return node;
}

namespace {

// A group previews its first member, a marker or detail line its file.
std::string PreviewPathOf(TTaskNode& node)
{
    // For a merge group's root, the first member stands in for the group. A group with no children
    // keeps the root itself.
    const TTaskNode* source = &node;
    if (node.Level() == 0 && node.Data.IsMergeGroup && node.childCount() > 0)
        source = node.Child(0);
    const TTaskNode* root = node.Root();
    // Under a merge group, the chosen node's own file is used. For any other task, every line
    // previews the root's file.
    return root->Data.IsMergeGroup ? source->Data.SourceFile : root->Data.SourceFile;
}

}  // namespace

void TForm1::Tree1Change(TTaskNode* node)
{
    // A multiple selection changes nothing here and skips UpdateCommands as well.
    if (Busy)
        return;
    if (!node) {
        if (Tree1->SelectedCount() == 0) {
            ClearSettingsPanel();
            Button_set->setEnabled(false);
            ProfileSettings1->setEnabled(false);
            Busy = false;
        }
        UpdateCommands();
        return;
    }
    if (Tree1->SelectedCount() > 1)
        return;
    Busy = true;
    TTaskNode* root = node->Root();
    // A preview that throws leaves the settings panel as it was.
    if (!ShowPreviewFile(PreviewPathOf(*node))) {
        Busy = false;
        UpdateCommands();
        return;
    }
    Panel1->setVisible(true);
    ShowTaskSettings(*root);
    Busy = false;
    UpdateCommands();
}

bool TForm1::ShowPreviewFile(const std::string& path)
{
    try {
        TWaitCursor wait;
        // The same path again leaves the player, its buttons and the time label as they are.
        if (path != PreviewFile) {
            // The file just added is still open in the probe: no second probe.
            std::string info;
            if (path == probeOpenPath_) {
                info = probeInfoText_;
            } else {
                probeOpenPath_.clear();
                if (probe_->LoadFile(path)) {
                    probeOpenPath_ = path;
                    probe_->GetFileInfoText(info);
                    probeInfoText_ = info;
                } else {
                    // After a failed load, info stays empty and Label7 shows the total time
                    // derived from empty text. The method still returns true.
                    probe_->CloseFile();
                }
            }
            Label7->setText(QString::fromStdString(TotalTimeTextOf(info)));
            PreviewFile = path;
            FFPlayer->Stop(false);
            ZofButton_play->setEnabled(true);
            ZofButton_pause->setEnabled(false);
            ZofButton_stop->setEnabled(false);
            ZofButton_shot->setEnabled(false);
        } else {
            PreviewFile = path;
        }
    } catch (...) {
        return false;
    }
    return true;
}

void TForm1::ShowTaskSettings(TTaskNode& root)
{
    // A negative profile index means the task has no profile, so the panel is emptied and both
    // settings commands are disabled.
    if (root.Data.ProfileIndex < 0) {
        ClearSettingsPanel();
        Button_set->setEnabled(false);
        ProfileSettings1->setEnabled(false);
    } else {
        Button_set->setEnabled(true);
        ProfileSettings1->setEnabled(true);
        FillSettingsPanel(root.Data, root.Data.ProfileIndex);
    }
}

}  // namespace tessaro
