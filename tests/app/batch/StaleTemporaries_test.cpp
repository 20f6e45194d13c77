// The "Merge" folder beside the program is shared by every running copy of
// it. What a join killed midway left there (kill -9, a crash) goes at the
// next start and at the next join; what a running copy claims stays.
#include "support/window/BatchWindowFixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "BatchFilesSupport.h"
#include "platform/ui/ModalResult.h"
#include "rules/batch/MergeTemporaries.h"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;

void MakeFile(const std::string& path) { std::ofstream(path) << "a member's part"; }

// The temporaries of the folder, without the copies' owner files.
std::set<std::string> TemporariesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const std::string& name : EntriesOf(folder))
        if (name.rfind(kMergeTempPrefix, 0) == 0)
            names.insert(name);
    return names;
}

// A copy of the program killed during its join: its claim and its part stay.
void KilledDuringItsJoin(const std::string& merge, const std::string& name)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TMergeTemporaries copy(merge);
        copy.Claim(merge + name);
        MakeFile(merge + name);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

class StaleTemporariesTest : public BatchWindowTest {
protected:
    std::string Merge() const { return Folder() + "Merge/"; }
};

TEST_F(StaleTemporariesTest, AtTheNextStartWhatAKilledJoinLeftGoesAndARunningCopysStays)
{
    KilledDuringItsJoin(Merge(), "Merge_Temp_(new).mp4");
    MakeFile(Merge() + "Merge_Temp_(new_1).mp4");  // from a run that kept no claims
    TMergeTemporaries running(Merge());          // a copy under another runtime folder
    running.Claim(Merge() + "Merge_Temp_(new_2).mp4");
    MakeFile(Merge() + "Merge_Temp_(new_2).mp4");

    // The program starts again.
    form.reset();
    form = std::make_unique<TForm1>();
    ASSERT_TRUE(form->Created());
    EXPECT_EQ(TemporariesIn(Merge()), std::set<std::string>{"Merge_Temp_(new_2).mp4"});
}

TEST_F(StaleTemporariesTest, AJoinRemovesWhatNoCopyClaimsAndNamesItsPartsFromTheFirst)
{
    AddFiles({"mpeg4_mp3.avi", "h264_bframes.mp4"});
    TTaskNode* group = MakeMergeGroup("Trip", {0, 1}, "MPEG-4 MP4 Video (*.mp4)");
    for (int i = 0; i < 2; ++i)
        Root(i)->SetCheckedQuietly(false);
    // Since the program started, another copy was killed during its join.
    KilledDuringItsJoin(Merge(), "Merge_Temp_(new).mp4");
    MakeFile(Merge() + "Merge_Temp_(new_1).mp4");
    TMergeTemporaries running(Merge());
    running.Claim(Merge() + "Merge_Temp_(new_3).mp4");
    MakeFile(Merge() + "Merge_Temp_(new_3).mp4");

    std::set<std::string> duringTheJoin;
    StartBatch([&](TForm_Convert& w) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->Timer_merge->isActive() || AtFinish(w); }, 60000));
        duringTheJoin = TemporariesIn(Merge());
        EXPECT_TRUE(QTest::qWaitFor([&] { return AtFinish(w); }, 60000));
        w.Button_SPClick(w.Button_SP);  // "Finish" closes the window
        return mrNone;
    });
    EXPECT_EQ(duringTheJoin, (std::set<std::string>{"Merge_Temp_(new).mp4", "Merge_Temp_(new_1).mp4",
                                                    "Merge_Temp_(new_3).mp4"}));
    EXPECT_EQ(group->Data.State, "Done");
    EXPECT_NEAR(SecondsOf(OutputFolder() + "Trip_(new).mp4"), group->Data.Duration / 1e6, 0.3);
    EXPECT_EQ(TemporariesIn(Merge()), std::set<std::string>{"Merge_Temp_(new_3).mp4"});
}

}  // namespace
}  // namespace tessaro::test
