// The information dialog on the real probe and the generated clips.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/loader/FFmpegLoader.h"
#include "forms/Form_info.h"
#include "media/probe/AVProbe.h"
#include "platform/ui/UiScript.h"
#include "support/CoveringWindow.h"
#include "support/TestMedia.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// Each test loads the libav libraries into its own probe and gives the dialog a pointer to it;
// script answers the dialog's modal loop.
class InformationDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(probe.LoadAVLib(test::LibAVPath())) << probe.LastErrMsg();
        form = std::make_unique<TForm_info>();
        form->Probe = &probe;
    }

    // Shows the dialog for the file and reads its fields while it shows.
    std::vector<std::string> Show(const std::string& path)
    {
        form->FileName = path;
        std::vector<std::string> fields;
        // Runs while the dialog shows: reads the thirteen edits in the order the k constants name
        // them, then clicks Open, which asks the shell to show the folder, and ends with mrOk.
        script.OnModal("Form_info", [&](TForm& f) {
            auto& i = static_cast<TForm_info&>(f);
            for (TSkinEdit* e : {i.Edit1, i.edit4, i.Edit2, i.Edit3, i.edit5, i.edit6, i.edit7, i.edit8, i.edit9,
                                 i.edit10, i.edit11, i.edit12, i.edit13})
                fields.push_back(e->text().toStdString());
            i.bsSkinButton1->click();  // "Open"
            return mrOk;
        });
        form->ShowModal();
        // The probe holds no file once the dialog has closed.
        EXPECT_EQ(probe.FormatContext(), nullptr);
        return fields;
    }

    TAVProbe probe;
    std::unique_ptr<TForm_info> form;
    TUiScript script;
};

// Indexes into what Show returns; the order follows Show's edit list, so the two must change
// together.
enum { kName, kFolder, kDuration, kBitRate, kSize, kCreated, kVCodec, kFrameSize, kFrameRate, kACodec, kABitRate,
       kARate, kAChannels };

TEST_F(InformationDialogTest, VideoWithSound)
{
    const std::vector<std::string> f = Show(test::MediaPath("mpeg4_mp3.avi"));
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(f[kName], "mpeg4_mp3.avi");
    // The folder field ends with a slash.
    EXPECT_EQ(f[kFolder], test::MediaFolder() + "/");
    EXPECT_FALSE(f[kDuration].empty());
    EXPECT_NE(f[kBitRate].find("kb/s"), std::string::npos) << f[kBitRate];
    EXPECT_FALSE(f[kSize].empty());
    // Only the length is checked, so the file's timestamp and the clock do not matter.
    EXPECT_EQ(f[kCreated].size(), 19u) << f[kCreated];
    // The codec parts as the probe's text gives them.
    EXPECT_EQ(f[kVCodec].rfind("mpeg4", 0), 0u) << f[kVCodec];
    EXPECT_EQ(f[kFrameSize], "320 X 240 pixels");
    EXPECT_EQ(f[kFrameRate], "29.97 fps");
    EXPECT_EQ(f[kACodec].rfind("mp3", 0), 0u) << f[kACodec];
    EXPECT_NE(f[kABitRate].find(" kbps"), std::string::npos);
    EXPECT_EQ(f[kARate], "44100 Hz");
    EXPECT_EQ(f[kAChannels], "2");
    // Open made exactly one shell request, for the file's folder.
    ASSERT_EQ(script.ShellRequests().size(), 1u);
    EXPECT_EQ(script.ShellRequests()[0].Target, test::MediaFolder() + "/");
}

TEST_F(InformationDialogTest, HasNoBorderIcons)
{
    // The title bar keeps its title but shows none of the five buttons or menus.
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType icon : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(flags.testFlag(icon)) << icon;
}

TEST_F(InformationDialogTest, AudioOnlyAndVideoOnly)
{
    std::vector<std::string> f = Show(test::MediaPath("audio.mp3"));
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(f[kVCodec], "");
    EXPECT_EQ(f[kFrameSize], "");
    EXPECT_EQ(f[kFrameRate], "");
    EXPECT_EQ(f[kACodec].rfind("mp3", 0), 0u) << f[kACodec];
    EXPECT_EQ(f[kARate], "44100 Hz");

    // The same dialog and probe serve a second file; Show also checks the probe let go of the
    // first.
    f = Show(test::MediaPath("video_only.mp4"));
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(f[kFrameRate], "25 fps");
    EXPECT_EQ(f[kACodec], "");
    EXPECT_EQ(f[kABitRate], "");
    EXPECT_EQ(f[kARate], "");
    EXPECT_EQ(f[kAChannels], "");
}

TEST_F(InformationDialogTest, ALongPathShowsWhole)
{
    std::string folder = test::MakeScratchFolder("info_long");
    // Appends folder names until the path reaches 260 characters or more, so the name and folder
    // fields must hold a long path whole.
    while (folder.size() < 260)
        folder += "/a-long-folder-name-for-the-information-dialog";
    fs::create_directories(folder);
    const std::string path = folder + "/clip.mp4";
    fs::copy_file(test::MediaPath("video_only.mp4"), path);
    const std::vector<std::string> f = Show(path);
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(f[kName], "clip.mp4");
    EXPECT_EQ(f[kFolder], folder + "/");
}

// "Open" shows the folder in a window of the file manager; coming back to
// the dialog activates it again, and it keeps what it read at its opening,
// even when the file has gone meanwhile.
TEST_F(InformationDialogTest, ComingBackToTheDialogReadsNothingAgain)
{
    const std::string path = test::MakeScratchFolder("info_back") + "/clip.mp4";
    // overwrite_existing lets the copy succeed if clip.mp4 is already there.
    fs::copy_file(test::MediaPath("mpeg4_mp3.avi"), path, fs::copy_options::overwrite_existing);
    form->FileName = path;
    script.OnModal("Form_info", [&](TForm& f) {
        auto& i = static_cast<TForm_info&>(f);
        const QString duration = i.Edit2->text();
        EXPECT_FALSE(duration.isEmpty());
        i.bsSkinButton1->click();  // "Open"
        // The file goes while the dialog is still open; covering and uncovering activates the
        // dialog again, and it must keep its fields and stay open.
        fs::remove(path);
        test::CoverAndUncover(i);
        EXPECT_TRUE(test::WaitUntilActive(i));
        EXPECT_EQ(i.ModalResult(), mrNone);
        EXPECT_EQ(i.Edit1->text(), "clip.mp4");
        EXPECT_EQ(i.Edit2->text(), duration);
        return mrOk;
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(probe.FormatContext(), nullptr);
}

TEST_F(InformationDialogTest, AFileThatCannotOpenClosesAtOnce)
{
    form->FileName = test::MediaFolder() + "/gone.mp4";
    // The action never runs: the dialog closes before it.
    script.OnModal("Form_info", [](TForm&) {
        ADD_FAILURE() << "the dialog stayed open";
        return mrOk;
    });
    // A file that cannot be read ends the dialog with mrCancel, shows no message and leaves the
    // probe without a file; an empty name does the same.
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_TRUE(script.Messages().empty());
    EXPECT_EQ(probe.FormatContext(), nullptr);
    form->FileName.clear();
    EXPECT_EQ(form->ShowModal(), mrCancel);
}

}  // namespace
}  // namespace tessaro
