// The whole main window, headless, with the shipped catalogue, the real probe
// and the real player.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCursor>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QImage>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "rules/panel/PanelValues.h"
#include "rules/profiles/ProfileMenuRules.h"
#include "rules/tasks/TaskRecord.h"
#include "forms/Form_About.h"
#include "forms/Form_SavePro.h"
#include "forms/Form_info.h"
#include "forms/Form_seting.h"
#include "support/window/MainWindowFixture.h"
#include "support/window/ProgramLook.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Skin.h"

namespace tessaro::test {
namespace {

TEST_F(MainWindowTest, AddedFilesAreProbedAndTheLastIsSelectedAndPreviewed)
{
    ASSERT_GT(Profiles.size(), 1u);
    ASSERT_GT(Profiles[DefaultProfile].Width, 0) << "the shipped default is a video profile";
    EXPECT_TRUE(form->MAIN_LOGO->isVisibleTo(form.get()));
    // With an empty recent list the category is there, without items.
    ASSERT_NE(Category("Recent"), nullptr);
    EXPECT_TRUE(Category("Recent")->actions().isEmpty());
    AddFiles({"h264_aac.mp4", "mpeg4_mp3.avi", "video_only.mp4", "audio.mp3"});

    ASSERT_EQ(form->Tree1->RootCount(), 4);
    // Thirteen filter entries, "All Files" selected at first.
    const TFilePrompt& prompt = script->Prompts().front();
    EXPECT_EQ(std::count(prompt.Filter.begin(), prompt.Filter.end(), '|'), 25);
    EXPECT_EQ(prompt.FilterIndex, 12);
    EXPECT_NE(prompt.Filter.find("All Files *.*|*"), std::string::npos);
    EXPECT_FALSE(form->MAIN_LOGO->isVisibleTo(form.get()));
    const std::string defaultName = Profiles[DefaultProfile].Name;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Task(i).TaskId, i);
        EXPECT_TRUE(Task(i).HasVideo);
        EXPECT_EQ(Column(Root(i), 1), "00:00:02");
        EXPECT_NE(Column(Root(i), 2).find("KB"), std::string::npos);
        EXPECT_EQ(Column(Root(i), 3), defaultName);
        EXPECT_EQ(Column(Root(i), 4),
                  EstimatedSizeText(Task(i).Duration, Task(i).AudioBitrate, Task(i).VideoBitrate));
        EXPECT_EQ(Column(Root(i), 5), "Ready");
        EXPECT_TRUE(Root(i)->Checked());
    }
    EXPECT_EQ(Task(0).SourceWidth, 1280);
    EXPECT_EQ(Task(1).SourceHeight, 240);
    EXPECT_FALSE(Task(2).HasAudio);

    // An audio-only file under a video default keeps no profile: never converted.
    const TTree& audio = Task(3);
    EXPECT_EQ(audio.Caption, "audio.mp3");
    EXPECT_FALSE(audio.HasVideo);
    EXPECT_EQ(audio.SourceWidth, -1);
    EXPECT_EQ(audio.ProfileIndex, -1);
    EXPECT_EQ(audio.Volume, -1);
    for (int column : {3, 4, 5})
        EXPECT_EQ(Column(Root(3), column), "---");

    // The last one is selected, previewed and shown in the panel.
    ASSERT_EQ(form->Tree1->SelectedNodes(), std::vector<TTaskNode*>{Root(3)});
    EXPECT_EQ(PreviewFile, MediaPath("audio.mp3"));
    EXPECT_EQ(form->Label7->text().left(8), "00:00:03");
    EXPECT_EQ(form->Video_size->count(), 0);
    // Applying the default enabled the settings, but a task without profile has none to show.
    form->Button_setClick(form->Button_set);
    EXPECT_TRUE(script->ModalForms().empty());
    // Without video: no effect and no crop; the clip and the batch are open.
    EXPECT_FALSE(form->button_effect->isEnabled());
    EXPECT_FALSE(form->Button_Crop->isEnabled());
    EXPECT_TRUE(form->button_clip->isEnabled());
    EXPECT_TRUE(form->ZofButton_RUN->isEnabled());
    EXPECT_TRUE(form->ZofButton_play->isEnabled());
    form->Tree1GetPopupMenu(Root(3));
    EXPECT_FALSE(form->Effect1->isEnabled());
    EXPECT_FALSE(form->AddCrop1->isEnabled());
    EXPECT_TRUE(form->AddClip1->isEnabled());

    // Selecting a video task fills the panel from its profile.
    form->Tree1->SelectOnly(Root(1));
    EXPECT_EQ(PreviewFile, MediaPath("mpeg4_mp3.avi"));
    EXPECT_TRUE(form->button_effect->isEnabled());
    EXPECT_TRUE(form->Button_set->isEnabled());
    EXPECT_EQ(form->Video_size->Text(), SizeItemText(Task(1).Width, Task(1).Height));
    EXPECT_EQ(form->audio_quality->Text(), AudioBitrateItemText(Task(1).AudioBitrate));

    // Two selected tasks leave the preview and the panel as they were.
    Root(0)->setSelected(true);
    EXPECT_EQ(PreviewFile, MediaPath("mpeg4_mp3.avi"));
}

// The whole road: three clips and an audio file through the add prompt, a
// profile picked by its path in the menu, a combo changed in the panel.
TEST_F(MainWindowTest, ClipsTakeAProfilePickedByPathAndAPanelChange)
{
    AddFiles({"h264_aac.mp4", "mpeg4_mp3.avi", "mpeg2_mp2.mpg", "audio.wav"});
    ASSERT_EQ(form->Tree1->RootCount(), 4);
    QAction* xvid = ProfileItem("Common Video", "Xvid AVI Video (*.avi)");
    ASSERT_NE(xvid, nullptr);
    const int32_t b = ProfileIndexOf(xvid);
    form->Tree1->selectAll();
    xvid->trigger();
    // The first selected task is the panel's; change its audio bit rate.
    form->Tree1->SelectOnly(Root(0));
    const int index = form->audio_quality->findText("64 kbps");
    ASSERT_GE(index, 0);
    form->audio_quality->setCurrentIndex(index);

    const char* const names[] = {"h264_aac.mp4", "mpeg4_mp3.avi", "mpeg2_mp2.mpg", "audio.wav"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TTree& t = Task(i);
        EXPECT_EQ(t.TaskId, i);
        if (i < 3) {
            EXPECT_EQ(t.ProfileIndex, b);
            EXPECT_EQ(t.Extension, ".avi");
            EXPECT_EQ(Column(Root(i), 3), "Xvid AVI Video (*.avi)");
            EXPECT_EQ(Column(Root(i), 5), "Ready");
            EXPECT_EQ(Column(Root(i), 4), EstimatedSizeText(t.Duration, t.AudioBitrate, t.VideoBitrate));
        } else {
            EXPECT_EQ(Column(Root(i), 3), "---");
            EXPECT_EQ(Column(Root(i), 5), "---");
        }
        EXPECT_EQ(Column(Root(i), 0), names[i]);
        EXPECT_EQ(Column(Root(i), 1), i == 3 ? "00:00:03" : "00:00:02");
    }
    EXPECT_EQ(Task(0).AudioBitrate, 64000);
    EXPECT_EQ(Task(1).AudioBitrate, Profiles[b].AudioBitrate);
    EXPECT_EQ(form->CurrentProfileCaption, "Xvid AVI Video (*.avi)");
}

TEST_F(MainWindowTest, AFileTheProbeRefusesIsSkippedAndLogged)
{
    AddFiles({"garbage.avi", "mpeg4_mp3.avi"});
    ASSERT_EQ(form->Tree1->RootCount(), 1);
    EXPECT_EQ(Task(0).Caption, "mpeg4_mp3.avi");
    EXPECT_FALSE(form->mmoLog->toPlainText().isEmpty());
    EXPECT_TRUE(script->Messages().empty());
}

TEST_F(MainWindowTest, AFifoOrFolderPickedInAddFilesIsSkippedWithoutWaiting)
{
    namespace fs = std::filesystem;
    const fs::path dir = MakeScratchFolder("add_fifo");
    const fs::path fifo = dir / "pipe.avi";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder.avi");
    // Should the add wait on the FIFO, a writer comes at last, so that the
    // test ends and says so instead of hanging.
    std::mutex lock;
    std::condition_variable changed;
    bool added = false, hadToWrite = false;
    std::thread writer([&] {
        std::unique_lock held(lock);
        if (changed.wait_for(held, std::chrono::seconds(20), [&] { return added; }))
            return;
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        hadToWrite = fd >= 0;
        if (fd >= 0)
            ::close(fd);
    });
    AddFiles({fifo.string(), (dir / "folder.avi").string(), "mpeg4_mp3.avi"});
    {
        std::lock_guard held(lock);
        added = true;
    }
    changed.notify_all();
    writer.join();
    EXPECT_FALSE(hadToWrite);
    ASSERT_EQ(form->Tree1->RootCount(), 1);
    EXPECT_EQ(Task(0).Caption, "mpeg4_mp3.avi");
    const std::string log = form->mmoLog->toPlainText().toStdString();
    EXPECT_NE(log.find(fifo.string()), std::string::npos);
    EXPECT_NE(log.find((dir / "folder.avi").string()), std::string::npos);
    EXPECT_TRUE(script->Messages().empty());
    fs::remove_all(dir);
}

TEST_F(MainWindowTest, APickedProfileReachesTheSelectedTasksAndTheRecentList)
{
    AddFiles({"mpeg4_mp3.avi", "audio.mp3"});
    QMenu* audioCategory = Category("Common Audio");
    ASSERT_NE(audioCategory, nullptr);
    ASSERT_FALSE(audioCategory->actions().isEmpty());
    QAction* first = audioCategory->actions().front();
    QAction* item = ProfileItem("Common Audio", first->text());
    ASSERT_NE(item, nullptr);
    const int32_t b = ProfileIndexOf(item);
    ASSERT_EQ(Profiles[b].Width, 0);

    form->Tree1->selectAll();
    item->trigger();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Task(i).ProfileIndex, b);
        EXPECT_EQ(Column(Root(i), 3), Profiles[b].Name);
        EXPECT_EQ(Column(Root(i), 5), "Ready");
    }
    TIniFile ini(SetupIni());
    EXPECT_EQ(ini.ReadInteger("ProFiles", "Default", -5), b);
    EXPECT_EQ(ini.ReadInteger("ProFiles", "Recent_1", -5), b);
    EXPECT_EQ(ini.ReadString("LastClick", "Root", ""), "R12");
    EXPECT_EQ(ini.ReadInteger("LastClick", "Subitem", -5), 0);
    EXPECT_EQ(form->CurrentProfileCaption, Profiles[b].Name);
    EXPECT_EQ(form->CurrentProfileCategory, 12);
    // The audio combos are filled, the four video combos emptied.
    EXPECT_EQ(form->Video_size->count(), 0);
    EXPECT_EQ(form->Video_Encoder->count(), 0);
    EXPECT_GT(form->audio_quality->count(), 0);
    // The rebuilt "Recent" submenu holds the profile.
    QMenu* recent = Category("Recent");
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions().front()->objectName(), QString("H%1").arg(b));

    // A video profile on the audio file alone changes nothing but opens the settings.
    form->Tree1->SelectOnly(Root(1));
    form->Button_set->setEnabled(false);
    QMenu* video = Category("Common Video");
    QAction* videoItem = video->actions().front();
    videoItem->trigger();
    EXPECT_EQ(Task(1).ProfileIndex, b);
    EXPECT_EQ(ini.ReadInteger("ProFiles", "Default", -5), b);
    EXPECT_EQ(ini.ReadString("LastClick", "Root", ""), "R12");
    EXPECT_EQ(form->CurrentProfileCaption, Profiles[b].Name);
    EXPECT_TRUE(form->Button_set->isEnabled());
}

TEST_F(MainWindowTest, AComboOfThePanelWritesTheTask)
{
    AddFiles({"mpeg4_mp3.avi"});
    TTree& task = Task(0);
    const int64_t before = task.AudioBitrate;
    ASSERT_GT(form->audio_quality->count(), 1);
    const int other = form->audio_quality->currentIndex() == 0 ? 1 : 0;
    form->audio_quality->setCurrentIndex(other);
    TTree expected = task;
    ReadAudioBitrateText(expected, form->audio_quality->Text());
    EXPECT_NE(task.AudioBitrate, before);
    EXPECT_EQ(task.AudioBitrate, expected.AudioBitrate);
    EXPECT_EQ(Column(Root(0), 4), EstimatedSizeText(task.Duration, task.AudioBitrate, task.VideoBitrate));

    form->Audio_Volume->SetText("200");
    EXPECT_EQ(task.Volume, 200);
    form->AspectRatio->SetText("16:9");
    EXPECT_EQ(task.AspectRatio, "16:9");
    ASSERT_GT(form->Video_size->count(), 1);
    form->Video_size->setCurrentIndex(form->Video_size->count() - 1);
    TTree sized = task;
    ReadSizeText(sized, form->Video_size->Text());
    EXPECT_EQ(task.Width, sized.Width);
    EXPECT_EQ(task.Height, sized.Height);

    // A size the profile's list lacks shows its last item and changes nothing.
    form->Video_size->setCurrentIndex(0);
    task.Width = 111;
    form->FillSettingsPanel(task, task.ProfileIndex);
    EXPECT_EQ(form->Video_size->currentIndex(), form->Video_size->count() - 1);
    EXPECT_EQ(task.Width, 111);
}

TEST_F(MainWindowTest, TheSettingsDialogCancelsAndResets)
{
    AddFiles({"mpeg4_mp3.avi"});
    TTree& task = Task(0);
    const TTree original = task;
    script->OnModal("Form_seting", [&](TForm& f) {
        auto& dialog = static_cast<TForm_seting&>(f);
        EXPECT_TRUE(dialog.bsSkinButton3->isEnabled());
        // The dialog opens on what the panel shows.
        EXPECT_EQ(dialog.audio_quality1->count(), form->audio_quality->count());
        EXPECT_EQ(dialog.audio_quality1->currentIndex(), form->audio_quality->currentIndex());
        EXPECT_EQ(dialog.Video_size1->Text(), form->Video_size->Text());
        // A change in the dialog reaches the task through the panel.
        dialog.audio_quality1->setCurrentIndex(dialog.audio_quality1->currentIndex() == 0 ? 1 : 0);
        EXPECT_NE(task.AudioBitrate, original.AudioBitrate);
        EXPECT_EQ(form->audio_quality->currentIndex(), dialog.audio_quality1->currentIndex());
        dialog.Audio_Volume->SetText("50");
        EXPECT_EQ(task.Volume, 50);
        dialog.bsSkinButton2->click();
        return mrNone;
    });
    form->ProfileSettings1Click(form->ProfileSettings1);
    EXPECT_EQ(task.AudioBitrate, original.AudioBitrate);
    EXPECT_EQ(task.Volume, -1);
    EXPECT_EQ(form->audio_quality->Text(), AudioBitrateItemText(original.AudioBitrate));

    // "Default" puts the profile's values back.
    task.VideoBitrate = 1;
    script->OnModal("Form_seting", [&](TForm& f) {
        static_cast<TForm_seting&>(f).bsSkinButton1Click(nullptr);
        return mrOk;
    });
    form->Button_setClick(form->Button_set);
    EXPECT_EQ(task.VideoBitrate, Profiles[task.ProfileIndex].VideoBitrate);
    EXPECT_EQ(script->ModalForms(), (std::vector<std::string>{"Form_seting", "Form_seting"}));
}

TEST_F(MainWindowTest, SaveAsIsDisabledForAUserProfile)
{
    AddFiles({"mpeg4_mp3.avi"});
    script->OnModal("Form_SavePro", [](TForm& f) {
        static_cast<TForm_SavePro&>(f).Edit1->setText("Mine");
        return mrOk;
    });
    form->Saveprofileas1Click(form->Saveprofileas1);
    QAction* mine = ProfileItem("User Defined", "Mine");
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->objectName().startsWith("U"));
    mine->trigger();
    ASSERT_GT(Task(0).ProfileIndex, LastBuiltinProfile);
    bool saveAs = true;
    script->OnModal("Form_seting", [&](TForm& f) {
        saveAs = static_cast<TForm_seting&>(f).bsSkinButton3->isEnabled();
        return mrOk;
    });
    form->Button_setClick(form->Button_set);
    EXPECT_FALSE(saveAs);
}

TEST_F(MainWindowTest, RemovalFollowsGroupsMarkersAndDetailLines)
{
    AddFiles({"mpeg4_mp3.avi", "video_only.mp4"});
    TTaskNode* file = Root(0);
    file->Data.HasEffect = true;
    TTaskNode* effect = form->Tree1->AddChild(file, MarkerRecord("Effect"), true);
    TTaskNode* detail = form->Tree1->AddChild(effect, MarkerRecord("Brightness = 10"), false);
    EXPECT_EQ(effect->Data.ProfileIndex, -1);
    // A group of two members.
    TTree groupRecord;
    groupRecord.IsMergeGroup = true;
    groupRecord.Caption = groupRecord.SourceFile = "Group";
    TTaskNode* group = form->Tree1->AddRoot(groupRecord);
    TTree member = Task(1);
    TTaskNode* m1 = form->Tree1->AddChild(group, member, false);
    form->Tree1->AddChild(group, member, false);

    // A marker previews its task's file, a group its first member.
    form->Tree1->SelectOnly(effect);
    EXPECT_EQ(PreviewFile, MediaPath("mpeg4_mp3.avi"));
    m1->Data.SourceFile = MediaPath("video_only.mp4");
    form->Tree1->SelectOnly(group);
    EXPECT_EQ(PreviewFile, MediaPath("video_only.mp4"));
    // The focus never rests on a detail line.
    form->Tree1->setCurrentItem(detail);
    EXPECT_EQ(form->Tree1->currentItem(), group);
    EXPECT_FALSE(form->Tree1->IsSelected(detail));

    // A detail line alone: nothing is removed.
    form->Tree1->clearSelection();
    detail->setSelected(true);
    form->ZofButton_removeClick(form->ZofButton_remove);
    EXPECT_EQ(effect->childCount(), 1);
    // One member of a two-member group: nothing is removed, no flag changes.
    form->Tree1->clearSelection();
    effect->setSelected(true);
    m1->setSelected(true);
    form->ZofButton_removeClick(form->ZofButton_remove);
    EXPECT_EQ(group->childCount(), 2);
    EXPECT_EQ(file->childCount(), 1);
    EXPECT_TRUE(file->Data.HasEffect);
    // The marker alone: it goes with its detail line and clears the flag.
    form->Tree1->clearSelection();
    effect->setSelected(true);
    form->ZofButton_removeClick(form->ZofButton_remove);
    EXPECT_EQ(file->childCount(), 0);
    EXPECT_FALSE(file->Data.HasEffect);
    // The very last node is selected afterwards.
    EXPECT_EQ(form->Tree1->SelectedNodes(), std::vector<TTaskNode*>{group->Child(1)});
    EXPECT_EQ(form->Label8->text(), "00:00:00.000");

    // A task with its own marker selected: one deletion; ids never come back.
    TTaskNode* clip = form->Tree1->AddChild(Root(1), MarkerRecord("Clip"), true);
    form->Tree1->clearSelection();
    Root(1)->setSelected(true);
    clip->setSelected(true);
    form->ZofButton_removeClick(form->ZofButton_remove);
    ASSERT_EQ(form->Tree1->RootCount(), 2);
    AddFiles({"mpeg4_mp3.avi"});
    EXPECT_EQ(Task(2).TaskId, 2);

    form->Clear1Click(form->Clear1);
    EXPECT_EQ(form->Tree1->RootCount(), 0);
    EXPECT_TRUE(form->MAIN_LOGO->isVisibleTo(form.get()));
    EXPECT_FALSE(form->ZofButton_remove->isEnabled());
    EXPECT_FALSE(form->ZofButton_RUN->isEnabled());
    EXPECT_FALSE(form->Clear1->isEnabled());
    EXPECT_TRUE(PreviewFile.empty());
}

TEST_F(MainWindowTest, CheckBoxesOfMarkersSwitchTheirTasksFlags)
{
    AddFiles({"mpeg4_mp3.avi"});
    TTaskNode* file = Root(0);
    file->Data.HasClip = true;
    TTaskNode* clip = form->Tree1->AddChild(file, MarkerRecord("Clip"), true);
    clip->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(file->Data.HasClip);
    clip->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(file->Data.HasClip);
    // A root's box only takes it out of the batch.
    file->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(file->Data.HasClip);
    form->UpdateCommands();
    EXPECT_FALSE(form->ZofButton_RUN->isEnabled());
    form->CheckAll1Click(form->CheckAll1);
    EXPECT_TRUE(file->Checked());
    EXPECT_TRUE(form->ZofButton_RUN->isEnabled());
    form->UncheckAll2Click(form->UncheckAll2);
    EXPECT_FALSE(file->Checked());
    EXPECT_FALSE(form->StartConversion1->isEnabled());
}

TEST_F(MainWindowTest, AddFolderTakesTheFolderItselfOnly)
{
    namespace fs = std::filesystem;
    const fs::path dir = MakeScratchFolder("add_folder");
    fs::copy_file(MediaPath("mpeg4_mp3.avi"), dir / "x.m");
    std::ofstream(dir / "notes.txt") << "not media";
    fs::create_directories(dir / "sub");
    fs::copy_file(MediaPath("mpeg4_mp3.avi"), dir / "sub" / "deep.avi");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
    script->ExpectPrompt(TPromptKind::pkFolder, {dir.string()});
    form->N34531Click(form->N34531);
    ASSERT_EQ(form->Tree1->RootCount(), 1);
    EXPECT_EQ(Task(0).Caption, "x.m");
    EXPECT_EQ(Column(Root(0), 5), "Ready");
    EXPECT_EQ(PreviewFile, (dir / "x.m").string());
    EXPECT_EQ(script->Prompts().back().Caption, "Please Select Folder...");
}

// Add Folder also takes what cameras, phones and the web write and what the
// program's own profiles write (the catalogue's AMR Audio writes ".amr").
TEST_F(MainWindowTest, AddFolderTakesCameraTypesAndTheTypesTheProfilesWrite)
{
    namespace fs = std::filesystem;
    const fs::path dir = MakeScratchFolder("add_folder_types");
    const char* const names[] = {"cam.m2ts", "cam.mts",  "clip.m4v",  "clip.ogv",
                                 "film.webm", "memo.amr", "voice.opus"};
    for (const char* name : names)
        fs::copy_file(MediaPath("mpeg4_mp3.avi"), dir / name);
    std::ofstream(dir / "notes.txt") << "not media";
    script->ExpectPrompt(TPromptKind::pkFolder, {dir.string()});
    form->N34531Click(form->N34531);
    ASSERT_EQ(form->Tree1->RootCount(), static_cast<int>(std::size(names)));
    for (int i = 0; i < form->Tree1->RootCount(); ++i)
        EXPECT_EQ(Task(i).Caption, names[i]);
}

TEST_F(MainWindowTest, TheProfileBarAsksForASelectionThenOpensTheLastCategory)
{
    script->ExpectMessage("Please select files which you want to make changes.", mrOk,
                          TMsgKind::mtInformation);
    form->profile_barMouseDown(form->profile_bar, Qt::LeftButton, {}, 5, 5);
    EXPECT_FALSE(form->PROMenu->isVisible());

    AddFiles({"mpeg4_mp3.avi"});
    QMenu* category = Category("Common Video");
    ASSERT_GT(category->actions().size(), 1);
    category->actions().at(1)->trigger();
    EXPECT_EQ(TIniFile(SetupIni()).ReadString("LastClick", "Root", ""), "R11");

    form->show();
    const QPoint pointer = QCursor::pos();
    form->profile_barMouseDown(form->profile_bar, Qt::LeftButton, {}, 5, 5);
    EXPECT_TRUE(form->PROMenu->isVisible());
    EXPECT_TRUE(RunEventsUntil([&] { return category->isVisible(); }));
    EXPECT_EQ(category->activeAction(), nullptr);
    EXPECT_EQ(QCursor::pos(), pointer);
    EXPECT_FALSE(form->OpenLastCategory);
    form->PROMenu->hide();
    form->profile_barMouseUp(form->profile_bar, Qt::LeftButton, {}, 5, 5);
}

TEST_F(MainWindowTest, MenuItemsAreMeasuredByTheirDescription)
{
    QAction* categoryItem = form->PROMenu->actions().front();
    int w = 0, h = 0;
    form->MYMeasureItem(categoryItem, w, h);
    EXPECT_EQ(w, 130);
    EXPECT_EQ(h, 25);
    // A long description wraps onto more lines, and every item of its menu takes their height.
    QMenu* menu = Category("Common Video");
    QAction* item = menu->actions().front();
    std::string words;
    while (words.size() < 200)
        words += "long words ";
    Profiles[ProfileIndexOf(item)].Description = words;
    form->MYMeasureItem(item, w, h);
    EXPECT_EQ(w, 380);
    EXPECT_GE(h, 27 + 17 * 3);
    EXPECT_EQ((h - 27) % 17, 0);
    menu->ensurePolished();
    menu->adjustSize();
    for (QAction* other : menu->actions())
        EXPECT_EQ(menu->actionGeometry(other).height(), h) << other->text().toStdString();
    EXPECT_EQ(form->PROMenu->actions().size(), 14);
}

// Whether anything but white was drawn in the rows Top to Bottom, from column 43 on
// (where a profile item's caption and description go).
bool TextInkIn(const QImage& canvas, int top, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = 43; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

TEST_F(MainWindowTest, EveryDescriptionOfTheCatalogueShowsWholeInTheLinesOfItsItem)
{
    int items = 0;
    for (QAction* category : form->PROMenu->actions())
        for (QAction* item : category->menu()->actions()) {
            if (ProfileIndexOf(item) > LastBuiltinProfile)
                continue;
            SCOPED_TRACE(item->text().toStdString());
            int w = 0, h = 0;
            form->MYMeasureItem(item, w, h);
            // Drawn as if the item were taller: what its own lines cannot hold shows below them.
            QImage canvas(w, h + 100, QImage::Format_RGB32);
            canvas.fill(Qt::white);
            {
                QPainter p(&canvas);
                form->MYDrawItem(item, p, QRect(0, 0, w, h + 100), false);
            }
            EXPECT_TRUE(TextInkIn(canvas, 15, h - 16));
            EXPECT_FALSE(TextInkIn(canvas, h - 15, canvas.height() - 1));
            ++items;
        }
    EXPECT_EQ(items, LastBuiltinProfile + 1);
}

// The items of one menu have one height, that of its longest description:
// the item with the most lines fills its last line, none leaves a blank one.
TEST_F(MainWindowTest, TheItemsOfAMenuHaveOneHeightThatTheirLongestDescriptionFills)
{
    int menus = 0;
    for (QAction* category : form->PROMenu->actions()) {
        QMenu* menu = category->menu();
        if (!menu || menu->actions().isEmpty())
            continue;
        SCOPED_TRACE(category->text().toStdString());
        menu->ensurePolished();
        menu->adjustSize();
        const int h = menu->actionGeometry(menu->actions().front()).height();
        bool lastLineFilled = false;
        for (QAction* item : menu->actions()) {
            EXPECT_EQ(menu->actionGeometry(item).height(), h) << item->text().toStdString();
            QImage canvas(menu->actionGeometry(item).width(), h, QImage::Format_RGB32);
            canvas.fill(Qt::white);
            {
                QPainter p(&canvas);
                form->MYDrawItem(item, p, canvas.rect(), false);
            }
            lastLineFilled = lastLineFilled || TextInkIn(canvas, std::max(18, h - 30), h - 16);
        }
        EXPECT_TRUE(lastLineFilled) << "a blank line under every description, " << h << " pixels high";
        ++menus;
    }
    EXPECT_GE(menus, 12);
}

// Whether the row of Item shows a highlighted background (right of its text).
bool RowHighlighted(QMenu* menu, QAction* item)
{
    const QImage shown = menu->grab().toImage();
    const QRect r = menu->actionGeometry(item);
    return shown.pixel(r.right() - 3, r.top() + 2) != qRgb(255, 255, 255);
}

TEST_F(MainWindowTest, OpenedIntoTheLastCategoryTheMenuHighlightsOneRow)
{
    AddFiles({"mpeg4_mp3.avi"});
    QMenu* category = Category("Common Video");
    ASSERT_GT(category->actions().size(), 3);
    category->actions().at(1)->trigger();
    form->show();
    form->profile_barMouseDown(form->profile_bar, Qt::LeftButton, {}, 5, 5);
    ASSERT_TRUE(RunEventsUntil([&] { return category->isVisible(); }));
    QAction* last = category->actions().at(1);
    QAction* other = category->actions().at(2);
    // Just opened: the item chosen last stands out, alone.
    EXPECT_TRUE(RowHighlighted(category, last));
    EXPECT_FALSE(RowHighlighted(category, other));
    // The pointer on another row: that row is the highlighted one.
    category->setActiveAction(other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(RowHighlighted(category, other));
    EXPECT_FALSE(RowHighlighted(category, last));
    int highlighted = 0;
    for (QAction* item : category->actions())
        highlighted += RowHighlighted(category, item) ? 1 : 0;
    EXPECT_EQ(highlighted, 1);
    form->PROMenu->hide();
    form->profile_barMouseUp(form->profile_bar, Qt::LeftButton, {}, 5, 5);
}

TEST_F(MainWindowTest, AProfileItemsDescriptionStaysWithinItsLines)
{
    // 63 characters of wide words wrap onto two lines; the item holds them.
    QAction* item = Category("Common Video")->actions().front();
    std::string words;
    while (words.size() < 63)
        words += "WWW ";
    words.resize(63);
    Profiles[ProfileIndexOf(item)].Description = words;
    int w = 0, h = 0;
    form->MYMeasureItem(item, w, h);
    ASSERT_EQ(h, ProfileItemHeightForLines(2));
    // Drawn without the menu's clip, on a canvas reaching past the item.
    QImage canvas(w, h + 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        form->MYDrawItem(item, p, QRect(0, 0, w, h), false);
    }
    EXPECT_TRUE(TextInkIn(canvas, 15, h - 16));  // the line it was measured for
    EXPECT_FALSE(TextInkIn(canvas, h - 15, canvas.height() - 1));  // nothing in the margin or past the item
}

TEST_F(MainWindowTest, TheStartPictureCoversTheWholeEmptyList)
{
    QWidget* client = form->Tree1->parentWidget();
    const QRect list = form->Tree1->geometry();
    const QRect logo = form->MAIN_LOGO->geometry();
    EXPECT_EQ(logo.topLeft(), QPoint(299, 23));
    EXPECT_TRUE(logo.contains(list)) << logo.width() << "x" << logo.height();
    // What the window shows over the list is the start picture's panel alone.
    form->show();
    const QImage shown = client->grab(list).toImage();
    const QImage panel = form->MAIN_LOGO->grab(QRect(list.topLeft() - logo.topLeft(), list.size())).toImage();
    EXPECT_TRUE(shown == panel);
    // Its add button sits inside the panel.
    EXPECT_TRUE(QRect(QPoint(0, 0), logo.size()).contains(form->ZofButton_add->geometry()));
}

// At the shipped size: the list's type at most a point under the window's,
// the headers and short columns whole, names too long for their columns
// elided with their whole texts as the cells' tooltips.
TEST_F(MainWindowTest, AtTheShippedSizeShortColumnsShowWholeAndLongNamesElideWithTooltips)
{
    TProgramLook look;
    form.reset();
    form = std::make_unique<TForm1>();
    const std::string longName = "Graduation_Party_at_the_Lake_with_the_Whole_Family_2019.mp4";
    const std::string shortName = "Party.mp4";
    for (const std::string& name : {longName, shortName})
        std::filesystem::copy_file(MediaPath("mpeg4_mp3.avi"), Folder() + name);
    AddFiles({Folder() + longName, Folder() + shortName});
    form->show();
    TTaskTree* tree = form->Tree1;
    EXPECT_GE(tree->font().pointSizeF(), form->font().pointSizeF() - 1) << tree->font().family().toStdString();

    // The catalogue's longest profile name on the first task.
    std::string longest;
    for (int32_t p = 0; p <= LastBuiltinProfile; ++p)
        if (Profiles[p].Name.size() > longest.size())
            longest = Profiles[p].Name;
    QAction* longestItem = nullptr;
    for (QAction* category : form->PROMenu->actions())
        if (category->menu())
            for (QAction* item : category->menu()->actions())
                if (item->text().toStdString() == longest)
                    longestItem = item;
    ASSERT_NE(longestItem, nullptr) << longest;
    tree->SelectOnly(Root(0));
    longestItem->trigger();
    TTaskNode* node = Root(0);
    ASSERT_EQ(Column(node, 3), longest);

    // The width the list's delegate needs to show a text of the task's row unshortened.
    const QModelIndex row = tree->model()->index(0, 0);
    auto needed = [&](int column, const std::string& text) {
        std::string* fields[] = {&node->Data.Caption,       &node->Data.DurationText, &node->Data.SizeText,
                                 &node->Data.ProfileName,   &node->Data.EstimatedSize, &node->Data.State};
        const std::string kept = *fields[column];
        *fields[column] = text;
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        option.widget = tree;
        option.font = tree->font();
        option.fontMetrics = QFontMetrics(tree->font());
        const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
        option.decorationSize = QSize(icon, icon);
        const QModelIndex index = row.siblingAtColumn(column);
        int width = tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
        if (column == 0)
            width += tree->indentation();
        *fields[column] = kept;
        return width;
    };
    const std::vector<std::vector<std::string>> shortTexts = {
        {},
        {node->Data.DurationText, "00:00:00"},
        {node->Data.SizeText, "12.34 MB", "123.45 MB", "999.99 KB"},
        {},
        {node->Data.EstimatedSize, "12.34 MB", "123.45 MB"},
        {kNoText, kStateReady, kStateWaiting, kStateConverting, kStateDone}};
    // With the tasks filling the list beyond its height, its scroll bar shown.
    for (bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "with the scroll bar" : "without the scroll bar");
        if (scrolled)
            while (!tree->verticalScrollBar()->isVisible() && tree->RootCount() < 100) {
                tree->AddRoot(Root(1)->Data);
                QCoreApplication::processEvents();
            }
        int sum = 0;
        for (int c = 0; c < 6; ++c) {
            const int width = tree->header()->sectionSize(c);
            sum += width;
            EXPECT_GE(width, tree->header()->sectionSizeHint(c)) << "header of column " << c;
            for (const std::string& text : shortTexts[c])
                EXPECT_GE(width, needed(c, text)) << "column " << c << ": " << text;
            if (!shortTexts[c].empty()) {
                EXPECT_EQ(tree->ShownText(node, c), node->text(c)) << "column " << c;
            }
        }
        EXPECT_LE(sum, tree->viewport()->width());
    }

    // The long names elided, the file name in its middle.
    const QString fileName = QString::fromStdString(longName), profileName = QString::fromStdString(longest);
    const QString shownFile = tree->ShownText(node, 0), shownProfile = tree->ShownText(node, 3);
    EXPECT_LT(shownFile.size(), fileName.size());
    EXPECT_TRUE(shownFile.startsWith("Gradu") && shownFile.contains(QChar(0x2026)) && shownFile.endsWith(".mp4"))
        << shownFile.toStdString();
    EXPECT_TRUE(shownProfile.endsWith(QChar(0x2026)) && profileName.startsWith(shownProfile.chopped(1)))
        << shownProfile.toStdString();
    EXPECT_EQ(node->data(0, Qt::ToolTipRole).toString(), fileName);
    EXPECT_EQ(node->data(3, Qt::ToolTipRole).toString(), profileName);
    // A short file name is whole, without a tooltip.
    EXPECT_EQ(tree->ShownText(Root(1), 0), QString::fromStdString(shortName));
    EXPECT_FALSE(Root(1)->data(0, Qt::ToolTipRole).isValid());

    // Columns the user widens show the whole names.
    for (int column : {0, 3}) {
        SCOPED_TRACE(column);
        tree->header()->resizeSection(column, needed(column, *(column == 0 ? &longName : &longest)));
        EXPECT_EQ(tree->ShownText(node, column), column == 0 ? fileName : profileName);
        EXPECT_FALSE(node->data(column, Qt::ToolTipRole).isValid());
    }
}

// The application's type for the scope, the one it had afterwards.
struct TApplicationFont {
    explicit TApplicationFont(double points)
    {
        QFont font = was;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~TApplicationFont() { QApplication::setFont(was); }
    const QFont was = QApplication::font();
};

// In a larger type every header shows whole: a name column gives way down
// to its header and no further, and where the headers need more than the
// row has, the list scrolls sideways. The names are elided within their
// columns, with their whole texts as tooltips.
TEST_F(MainWindowTest, InALargerTypeEveryHeaderShowsWholeAndTheListScrollsSidewaysWhereItMust)
{
    const std::string longName = "Graduation_Party_at_the_Lake_with_the_Whole_Family_2019.mp4";
    std::filesystem::copy_file(MediaPath("mpeg4_mp3.avi"), Folder() + longName);
    bool scrolled = false;
    for (double points : {11.0, 12.0, 14.0, 16.0, 20.0}) {
        SCOPED_TRACE(points);
        TApplicationFont type(points);
        form.reset();
        form = std::make_unique<TForm1>();
        AddFiles({Folder() + longName});
        form->show();
        QCoreApplication::processEvents();
        TTaskTree* tree = form->Tree1;
        QHeaderView* header = tree->header();
        const QFontMetrics metrics(header->font());
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < 6; ++c) {
            const QString title = tree->headerItem()->text(c);
            SCOPED_TRACE(title.toStdString());
            EXPECT_LE(metrics.horizontalAdvance(title), header->sectionSize(c) - 2 * margin);
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c));
        }
        const bool wider = header->length() > tree->viewport()->width();
        EXPECT_EQ(tree->horizontalScrollBar()->isVisible(), wider);
        if (wider) {
            // No wider than the headers make it.
            EXPECT_EQ(header->sectionSize(0), header->sectionSizeHint(0));
            EXPECT_EQ(header->sectionSize(3), header->sectionSizeHint(3));
        }
        scrolled = scrolled || wider;
        for (int c : {0, 3}) {
            SCOPED_TRACE(c);
            const QString text = Root(0)->text(c), shown = tree->ShownText(Root(0), c);
            if (c == 0)
                EXPECT_NE(shown, text);
            if (shown != text) {
                // Where the cell has no room even for the ellipsis, it shows nothing.
                EXPECT_TRUE(shown.isEmpty() || shown.contains(QChar(0x2026))) << shown.toStdString();
                EXPECT_EQ(Root(0)->data(c, Qt::ToolTipRole).toString().toStdString(), text.toStdString());
            }
        }
    }
    EXPECT_TRUE(scrolled);
}

// In the type the program ships with, and in the application's own, the
// columns keep the widths they have always had with the fonts the program
// installs.
TEST_F(MainWindowTest, InTheShippedTypeTheColumnsKeepTheirWidths)
{
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "the program's look" : "the application's own look");
        std::optional<TProgramLook> look;
        if (skinned)
            look.emplace();
        form.reset();
        form = std::make_unique<TForm1>();
        AddFiles({"mpeg4_mp3.avi"});
        form->show();
        QCoreApplication::processEvents();
        const QFont list = form->Tree1->font();
        if (list.family() != "Liberation Sans Narrow" || list.pointSizeF() != 8.5)
            GTEST_SKIP() << "list type " << list.family().toStdString() << " " << list.pointSizeF();
        std::array<int, 6> widths{};
        for (int c = 0; c < 6; ++c)
            widths[c] = form->Tree1->header()->sectionSize(c);
        EXPECT_EQ(widths, (std::array<int, 6>{160, 42, 55, 99, 68, 64}));
        EXPECT_FALSE(form->Tree1->horizontalScrollBar()->isVisible());
    }
}

// A marker's detail lines have no text in the columns to their right: they
// run on over those cells and show whole; only a line longer than the whole
// row is elided, with its tooltip.
TEST_F(MainWindowTest, AtTheShippedSizeDetailLinesRunOverTheEmptyCellsOfTheirRows)
{
    TProgramLook look;
    form.reset();
    form = std::make_unique<TForm1>();
    AddFiles({"mpeg4_mp3.avi"});
    form->show();
    TTaskTree* tree = form->Tree1;
    auto record = [](const std::string& caption) {
        TTree r;
        r.Caption = caption;
        return r;
    };
    TTaskNode* clip = tree->AddChild(Root(0), record(kClipMarker), true);
    const std::vector<std::string> lines = {"StartTime = 00:00:02.000", "EndTime   = 00:00:06.500",
                                            "TotalTime = 00:00:04.500", "Cropped area size = 720 X 576"};
    std::vector<TTaskNode*> details;
    for (const std::string& line : lines)
        details.push_back(tree->AddChild(clip, record(line), false));
    const std::string longLine(400, 'x');
    TTaskNode* tooLong = tree->AddChild(clip, record(longLine), false);
    Root(0)->setExpanded(true);
    clip->setExpanded(true);
    QCoreApplication::processEvents();

    EXPECT_FALSE(tree->Spans(Root(0)));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_TRUE(tree->Spans(details[i]));
        EXPECT_EQ(tree->ShownText(details[i], 0).toStdString(), lines[i]);
        EXPECT_FALSE(details[i]->data(0, Qt::ToolTipRole).isValid());
        // Painted across the row: the line's cell is as wide as the row, less its indentation.
        EXPECT_GT(tree->visualRect(tree->indexFromItem(details[i])).right(), tree->columnWidth(0) + 50);
    }
    const QString shown = tree->ShownText(tooLong, 0);
    EXPECT_LT(shown.size(), static_cast<int>(longLine.size()));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(tooLong->data(0, Qt::ToolTipRole).toString(), QString::fromStdString(longLine));
}

// Every combo of the settings panel, closed, shows each of its items whole
// in a type at most a point under the window's, or elided with its whole
// text as the tooltip; open, it shows every item whole.
TEST_F(MainWindowTest, AtTheShippedSizeThePanelsCombosShowTheirItemsWholeOrWithTooltips)
{
    TProgramLook look;
    form.reset();
    form = std::make_unique<TForm1>();
    AddFiles({"mpeg4_mp3.avi"});
    form->show();
    // The Volume combo's first item, cut at the drop-down button before.
    const QString keep = "Keep original volume";
    ASSERT_EQ(form->Audio_Volume->currentText(), keep);
    EXPECT_TRUE(form->Audio_Volume->ShownText() == keep || form->Audio_Volume->toolTip() == keep);
    Busy = true;  // the panel alone, the task as it is
    int combos = 0;
    for (TSkinComboBox* combo : form->Panel_setting->findChildren<TSkinComboBox*>()) {
        if (!combo->isVisible())
            continue;
        SCOPED_TRACE(combo->objectName().toStdString());
        ++combos;
        EXPECT_GT(combo->count(), 0);
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.subControls = QStyle::SC_All;
        const int field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
        for (int i = 0; i < combo->count(); ++i) {
            combo->setCurrentIndex(i);
            const QString item = combo->itemText(i);
            EXPECT_GE(combo->ShownFont().pointSizeF(), form->font().pointSizeF() - 1);
            EXPECT_TRUE(combo->ShownText() == item || combo->toolTip() == item) << item.toStdString();
            EXPECT_EQ(combo->toolTip().isEmpty(), combo->ShownText() == item) << item.toStdString();
            EXPECT_LE(QFontMetrics(combo->ShownFont()).horizontalAdvance(combo->ShownText()), field);
        }
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_GE(list->viewport()->width(), list->sizeHintForIndex(list->model()->index(i, 0)).width())
                << combo->itemText(i).toStdString();
        combo->hidePopup();
    }
    Busy = false;
    EXPECT_EQ(combos, 10);
}


TEST_F(MainWindowTest, HelpAboutAndInformationShowTheirDialogs)
{
    script->OnModal("Form_About", [](TForm&) { return mrOk; });
    form->About1->trigger();

    AddFiles({"mpeg4_mp3.avi"});
    std::vector<std::string> names;
    script->OnModal("Form_info", [&](TForm& f) {
        names.push_back(static_cast<TForm_info&>(f).Edit1->text().toStdString());
        return mrOk;
    });
    form->Information1->trigger();
    form->INFO1->trigger();
    EXPECT_EQ(script->ModalForms(), (std::vector<std::string>{"Form_About", "Form_info", "Form_info"}));
    EXPECT_EQ(names, (std::vector<std::string>{"mpeg4_mp3.avi", "mpeg4_mp3.avi"}));
}

}  // namespace
}  // namespace tessaro::test
