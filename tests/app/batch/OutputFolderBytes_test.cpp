// An output folder whose name is not UTF-8 (Latin-1 bytes, as old archives
// have), written in Setup.ini: the batch converts into that very folder, as
// the inputs' names are kept byte for byte too.
#include "support/window/BatchWindowFixture.h"

#include <sys/stat.h>

#include <filesystem>

#include "BatchFilesSupport.h"
#include "platform/core/IniFile.h"
#include "platform/ui/ModalResult.h"

namespace tessaro::test {
namespace {

TEST_F(BatchWindowTest, ALatin1OutputFolderFromSetupIniIsConvertedInto)
{
    const std::string folder = MakeScratchFolder("latin1_output") + "/Vid\xe9os \xe0 voir";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    TIniFile(Folder() + "Setup.ini").WriteString("Setup", "OutputDir", folder);
    // The program starts again and reads it.
    form.reset();
    form = std::make_unique<TForm1>();
    ASSERT_TRUE(form->Created());
    EXPECT_EQ(form->OutputFolder, folder);
    EXPECT_EQ(form->video_name1->text(), QString::fromUtf8("Vidéos à voir").prepend(
                                             QString::fromStdString(folder.substr(0, folder.rfind('/') + 1))));

    AddFiles({"mpeg4_mp3.avi"});
    ApplyProfileTo(Task(0), "MPEG-4 MP4 Video (*.mp4)");
    StartBatch([](TForm_Convert& w) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return AtFinish(w); }, 60000));
        return mrOk;
    });
    EXPECT_TRUE(script->Messages().empty());
    EXPECT_EQ(Task(0).State, "Done");
    const std::string output = folder + "/mpeg4_mp3_(new).mp4";
    EXPECT_EQ(form->LastOutputFile, output);
    EXPECT_GT(SecondsOf(output), 1.0);
}

}  // namespace
}  // namespace tessaro::test
