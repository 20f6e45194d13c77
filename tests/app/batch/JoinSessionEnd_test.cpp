// A logout (SIGTERM) while a merge group's joined file is being written: the
// members' parts are the only whole conversions, so the join is finished
// whole before the program ends, and the parts go only then.
#include "support/window/BatchWindowFixture.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "BatchFilesSupport.h"
#include "app/startup/SessionEndSignals.h"
#include "engine/io/UnicodeIO.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "rules/batch/MergeTemporaries.h"

namespace tessaro::test {
namespace {

namespace fs = std::filesystem;

// The join's writer, held at its first write until the test lets it go; every
// write looks whether the members' parts are still there.
std::mutex g_mutex;
std::condition_variable g_changed;
bool g_hold = false, g_holding = false;  // guarded by g_mutex
std::vector<std::string> g_parts;        // set before the join starts
std::atomic<bool> g_partGoneWhileWriting{false};

ssize_t HeldWrite(int fd, const void* buffer, size_t size)
{
    {
        std::unique_lock lock(g_mutex);
        if (g_hold) {
            g_holding = true;
            g_changed.notify_all();
            g_changed.wait(lock, [] { return !g_hold; });
        }
    }
    for (const std::string& part : g_parts)
        if (!fs::exists(part))
            g_partGoneWhileWriting = true;
    return ::write(fd, buffer, size);
}

bool Holding()
{
    std::lock_guard lock(g_mutex);
    return g_holding;
}

void LetGo()
{
    std::lock_guard lock(g_mutex);
    g_hold = false;
    g_changed.notify_all();
}

TEST_F(BatchWindowTest, ALogoutDuringTheJoinFinishesTheJoinedFileWholeAndOnlyThenRemovesTheParts)
{
    AddFiles({"mpeg4_mp3.avi", "h264_bframes.mp4", "mpeg2_mp2.mpg"});
    TTaskNode* group = MakeMergeGroup("Merged Item 1", {0, 1, 2}, "MPEG-4 MP4 Video (*.mp4)");
    for (int i = 0; i < 3; ++i)
        Root(i)->SetCheckedQuietly(false);
    const double groupSeconds = group->Data.Duration / 1e6;
    form->SystemTrayAvailable = [] { return true; };
    form->show();
    TSessionEndSignals sessionEnd;
    ASSERT_TRUE(sessionEnd.Installed());
    bool signalled = false;
    sessionEnd.OnSignal = [&](int) {
        signalled = true;
        form->EndOnSignal();
    };
    g_partGoneWhileWriting = false;
    g_hold = g_holding = false;
    TFileWriteFunction previous = nullptr;

    StartBatch([&](TForm_Convert&) {
        // The members are converted; the join pass is due.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->Timer_merge->isActive(); }, 60000));
        form->Timer_merge->stop();
        g_parts = form->Batch.MergeTemp.at(0).Files;
        EXPECT_EQ(g_parts.size(), 3u);
        g_hold = true;
        previous = SetUnicodeIOWriteFunction(&HeldWrite);
        form->Timer_mergeTimer(form->Timer_merge);
        EXPECT_TRUE(QTest::qWaitFor(Holding, 20000));
        ::kill(::getpid(), SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] { return signalled; }, 5000));
        LetGo();
        return mrNone;  // the loop runs on until the program ends
    });
    LetGo();
    SetUnicodeIOWriteFunction(previous);

    EXPECT_FALSE(Form_Convert->InModalLoop());
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_TRUE(script->Messages().empty());  // nothing asked, nothing told
    EXPECT_FALSE(g_partGoneWhileWriting) << "a part went while the joined file was written";
    EXPECT_NEAR(SecondsOf(OutputFolder() + "Merged Item 1_(new).mp4"), groupSeconds, 0.3);
    for (const std::string& part : g_parts)
        EXPECT_FALSE(fs::exists(part)) << part;
}

// Paused by the user once the members were converted, the batch waits to
// join them: the logout lets it go on, joins, and then ends the program.
TEST_F(BatchWindowTest, ALogoutWhileAPausedBatchWaitsToJoinJoinsAndThenEnds)
{
    AddFiles({"mpeg4_mp3.avi", "h264_bframes.mp4"});
    TTaskNode* group = MakeMergeGroup("Merged Item 1", {0, 1}, "MPEG-4 MP4 Video (*.mp4)");
    for (int i = 0; i < 2; ++i)
        Root(i)->SetCheckedQuietly(false);
    const double groupSeconds = group->Data.Duration / 1e6;
    form->show();
    TSessionEndSignals sessionEnd;
    ASSERT_TRUE(sessionEnd.Installed());
    bool signalled = false;
    sessionEnd.OnSignal = [&](int) {
        signalled = true;
        form->EndOnSignal();
    };
    std::vector<std::string> parts;
    StartBatch([&](TForm_Convert& w) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->Timer_merge->isActive(); }, 60000));
        parts = form->Batch.MergeTemp.at(0).Files;
        w.Button_SPClick(w.Button_SP);  // pause
        EXPECT_TRUE(w.Paused());
        ::kill(::getpid(), SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] { return signalled; }, 5000));
        return mrNone;
    });
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_TRUE(script->Messages().empty());
    EXPECT_NEAR(SecondsOf(OutputFolder() + "Merged Item 1_(new).mp4"), groupSeconds, 0.3);
    ASSERT_EQ(parts.size(), 2u);
    for (const std::string& part : parts)
        EXPECT_FALSE(fs::exists(part)) << part;
}

}  // namespace
}  // namespace tessaro::test
