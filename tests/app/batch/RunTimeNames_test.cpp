// No output exists before its task runs, so a name free at Start may be taken
// when the task creates its file: on a volume that ignores case (exFAT or
// FAT sticks) "Clip" and "clip" are one name, and another program may make a
// file meanwhile. The task then takes the next free name.
#include "support/window/BatchWindowFixture.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "BatchFilesSupport.h"
#include "engine/io/UnicodeIO.h"
#include "platform/ui/ModalResult.h"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;

// The folder that ignores case, and a file another program makes there once
// the batch has created a given one.
std::string g_foldingFolder;
std::string g_trigger, g_intruder;

// A new file whose name differs from an entry of the folder only by case is
// that entry there; everything else opens as on any file system.
int CaseFoldingOpen(const char* path, int flags, mode_t mode)
{
    const std::string p = path;
    const size_t slash = p.rfind('/');
    if ((flags & O_CREAT) && (flags & O_EXCL) && slash != std::string::npos &&
        p.substr(0, slash + 1) == g_foldingFolder) {
        const std::string name = p.substr(slash + 1);
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(g_foldingFolder, error)) {
            const std::string other = entry.path().filename().string();
            if (other != name && ::strcasecmp(other.c_str(), name.c_str()) == 0) {
                errno = EEXIST;
                return -1;
            }
        }
    }
    const int fd = ::open(path, flags, mode);
    if (fd >= 0 && p == g_trigger)
        std::ofstream(g_intruder) << "another program's";
    return fd;
}

class RunTimeNamesTest : public BatchWindowTest {
protected:
    void SetUp() override
    {
        BatchWindowTest::SetUp();
        previous_ = SetUnicodeIOOpenFunction(&CaseFoldingOpen);
    }
    void TearDown() override
    {
        SetUnicodeIOOpenFunction(previous_);
        g_foldingFolder = g_trigger = g_intruder = {};
        BatchWindowTest::TearDown();
    }
    void RunToTheEnd()
    {
        StartBatch([](TForm_Convert& w) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return AtFinish(w); }, 60000));
            w.Button_SPClick(w.Button_SP);  // "Finish" closes the window
            return mrNone;
        });
    }

    TFileOpenFunction previous_ = nullptr;
};

TEST_F(RunTimeNamesTest, OnAVolumeThatIgnoresCaseClipAndclipGetAnOutputEach)
{
    const std::string inputs = MakeScratchFolder("case_inputs");
    fs::copy_file(MediaPath("mpeg4_mp3.avi"), inputs + "/Clip.avi");
    fs::copy_file(MediaPath("mpeg4_mp3.avi"), inputs + "/clip.avi");
    AddFiles({inputs + "/Clip.avi", inputs + "/clip.avi"});
    for (int i = 0; i < 2; ++i)
        ApplyProfileTo(Task(i), "MPEG-4 MP4 Video (*.mp4)");
    g_foldingFolder = OutputFolder();

    RunToTheEnd();
    EXPECT_TRUE(script->Messages().empty());
    EXPECT_EQ(Task(0).State, "Done");
    EXPECT_EQ(Task(1).State, "Done");
    EXPECT_EQ(EntriesOf(OutputFolder()), (std::set<std::string>{"Clip_(new).mp4", "clip_(new_1).mp4"}));
    EXPECT_EQ(form->LastOutputFile, OutputFolder() + "clip_(new_1).mp4");
    EXPECT_GT(SecondsOf(OutputFolder() + "clip_(new_1).mp4"), 1.0);
}

// A member's temporary file took another name: the join reads it by that
// name, and the progress window's close removes it, not the other program's.
TEST_F(RunTimeNamesTest, AMembersTemporaryUnderANewNameIsJoinedAndRemoved)
{
    AddFiles({"mpeg4_mp3.avi", "h264_bframes.mp4"});
    TTaskNode* group = MakeMergeGroup("Trip", {0, 1}, "MPEG-4 MP4 Video (*.mp4)");
    for (int i = 0; i < 2; ++i)
        Root(i)->SetCheckedQuietly(false);
    const std::string merge = Folder() + "Merge/";
    g_trigger = merge + "Merge_Temp_(new).mp4";
    g_intruder = merge + "Merge_Temp_(new_1).mp4";

    RunToTheEnd();
    EXPECT_TRUE(script->Messages().empty());
    EXPECT_EQ(group->Data.State, "Done");
    EXPECT_NEAR(SecondsOf(OutputFolder() + "Trip_(new).mp4"), group->Data.Duration / 1e6, 0.3);
    EXPECT_EQ(EntriesOf(merge), std::set<std::string>{"Merge_Temp_(new_1).mp4"});
}

}  // namespace
}  // namespace tessaro::test
