// A task keeps its set-up and holds no file until it starts: what the set-up
// checks at once, and what a task that opens its files later meets (an input
// gone, cut or unreadable, a full disk).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConverterTestSupport.h"
#include "DiskFillingWrite.h"
#include "engine/io/UnicodeIO.h"
#include "platform/core/SyncObjects.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using test::ConverterTest;
using test::MediaPath;
using test::PumpUntil;

// Counts the entries of /proc/self/fd, which include "." and ".." and the descriptor opened to
// read the folder. The tests only compare counts taken the same way, so these extras cancel out.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr)
            ++count;
        ::closedir(dir);
    }
    return count;
}

// symlink_status lets a dangling link still count as present, and the error_code overload makes a
// failed lookup return false instead of throwing.
bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Returns -1 when the size cannot be read, such as for a missing file.
int64_t SizeOf(const std::string& path)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? -1 : static_cast<int64_t>(size);
}

class TaskSetupTest : public ConverterTest {
protected:
    // A copy of a generated clip in the scratch folder, free to delete or cut.
    std::string CopyOf(const std::string& clip, const std::string& name)
    {
        const std::string path = scratch + "/" + name;
        // overwrite_existing lets a loop reuse the same name on each round.
        fs::copy_file(MediaPath(clip), path, fs::copy_options::overwrite_existing);
        return path;
    }
    // A task from Input to Output with the component's defaults.
    void AddTaskTo(const std::string& input, const std::string& output)
    {
        const int index = converter->AddTask(input, nullptr);
        // An ASSERT inside a void helper returns only from the helper; the calling test carries
        // on.
        ASSERT_GE(index, 0) << converter->LastErrMsg;
        ASSERT_TRUE(converter->SetOutputFile(index, output, nullptr)) << converter->LastErrMsg;
    }
    void RunBatch()
    {
        // Runs the batch on one thread and waits for its closing event.
        converter->StartTask(1);
        ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }, 120000));
    }
    // Finds a task's terminate event by its index, not its position; if there is none, it records
    // a failure and returns a default info so the test can go on.
    TTerminateInfo EventOf(int taskIndex)
    {
        for (const auto& t : Terminates())
            if (t.Info.TaskIndex == taskIndex)
                return t.Info;
        ADD_FAILURE() << "no terminate event for task " << taskIndex;
        return {};
    }
};

TEST_F(TaskSetupTest, NoTaskHoldsAFileOrHasAnOutputBeforeItStartsNorAfterAStop)
{
    // A baseline descriptor count before any task exists; adding four tasks must leave it
    // unchanged and must create no output.
    const int before = OpenDescriptors();
    std::vector<std::string> outputs;
    for (int i = 0; i < 4; ++i) {
        outputs.push_back(scratch + "/waiting" + std::to_string(i) + ".avi");
        AddTaskTo(MediaPath("mpeg4_mp3.avi"), outputs.back());
    }
    EXPECT_EQ(OpenDescriptors(), before);
    for (const std::string& output : outputs)
        EXPECT_FALSE(Exists(output)) << output;

    TEvent release;
    std::atomic<bool> running{false}, laterOutputSeen{false};
    std::atomic<int> descriptorsWhileRunning{0};
    // Replaces task 0's transcoding with a body that records which files exist and how many
    // descriptors are open, then blocks on release. It sets Finished only if no stop was
    // requested.
    converter->Tasks.Items(0)->TranscodeBody = [&](TCustomFFmpeg& job) {
        for (size_t i = 1; i < outputs.size(); ++i)
            laterOutputSeen = laterOutputSeen || Exists(outputs[i]);
        descriptorsWhileRunning = OpenDescriptors();
        running = true;
        release.WaitFor();
        job.Finished = !job.StopRequested;
    };
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return running.load(); }));
    EXPECT_FALSE(laterOutputSeen);
    // The running task alone holds files: its input and its output.
    EXPECT_LE(descriptorsWhileRunning.load(), before + 4);
    // As Cancel stops a batch.
    converter->Stop(false);
    // The release comes only after the stop, so task 0 sees StopRequested and ends unfinished, and
    // none of the four outputs may remain.
    release.SetEvent();
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    for (const std::string& output : outputs)
        EXPECT_FALSE(Exists(output)) << output;
    // The count is back at the baseline, so every descriptor the run opened has been closed.
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(TaskSetupTest, TheSetUpChecksTheInputAndTheOutputAtOnce)
{
    // AddTask checks the input at once: it returns -1 and sets LastErrCause for a missing or
    // unreadable file.
    EXPECT_EQ(converter->AddTask(scratch + "/missing.avi", nullptr), -1);
    EXPECT_EQ(converter->LastErrCause, "the file does not exist");
    EXPECT_EQ(converter->AddTask(MediaPath("garbage.avi"), nullptr), -1);
    EXPECT_EQ(converter->LastErrCause, "the file holds no media this program can read");

    struct TOutputCase {
        std::string name;
        std::string cause;
    };
    const std::string noFolder = scratch + "/no-such-folder";
    // SetOutputFile checks the output at once. A missing folder and a name of 300 characters each
    // fail with "Could not open" and a cause that names the folder.
    const TOutputCase cases[] = {
        {noFolder + "/out.avi", "the folder " + noFolder + " does not exist"},
        {scratch + "/" + std::string(300, 'n') + ".avi", "the name is too long for the folder " + scratch},
    };
    for (const TOutputCase& c : cases) {
        const int index = converter->AddTask(MediaPath("mpeg4_mp3.avi"), nullptr);
        ASSERT_GE(index, 0) << converter->LastErrMsg;
        EXPECT_FALSE(converter->SetOutputFile(index, c.name, nullptr));
        EXPECT_EQ(converter->LastErrMsg, "Could not open '" + c.name + "'");
        EXPECT_EQ(converter->LastErrCause, c.cause);
        // Removes the failed task so no leftover task is carried into the next case.
        converter->RemoveTask(index);
    }
    // A name that can be made is made and taken back: nothing is left.
    const std::string fine = scratch + "/fine.avi";
    // A successful set-up clears LastErrCause and leaves no file behind.
    AddTaskTo(MediaPath("mpeg4_mp3.avi"), fine);
    EXPECT_TRUE(converter->LastErrCause.empty());
    EXPECT_FALSE(Exists(fine));
}

TEST_F(TaskSetupTest, AnInputDeletedBeforeItsTaskRunsFailsAloneAndTheNextConverts)
{
    const std::string gone = CopyOf("mpeg4_mp3.avi", "gone.avi");
    const std::string kept = CopyOf("mpeg4_mp3.avi", "kept.avi");
    AddTaskTo(gone, scratch + "/gone_out.avi");
    AddTaskTo(kept, scratch + "/kept_out.avi");
    // The input is deleted after its task was set up, so the error shows only when task 0 opens
    // it.
    fs::remove(gone);
    RunBatch();
    const TTerminateInfo failed = EventOf(0);
    EXPECT_TRUE(failed.Exception);
    EXPECT_FALSE(failed.Finished);
    EXPECT_EQ(failed.Cause, "the file does not exist");
    EXPECT_NE(failed.ExceptionMsg.find(gone), std::string::npos) << failed.ExceptionMsg;
    EXPECT_FALSE(Exists(scratch + "/gone_out.avi"));
    const TTerminateInfo converted = EventOf(1);
    EXPECT_TRUE(converted.Finished) << converted.ExceptionMsg;
    EXPECT_FALSE(converted.Exception);
    // Task 1 still converts after task 0 has failed.
    EXPECT_GT(SizeOf(scratch + "/kept_out.avi"), 0);
}

// Read errors part-way: the demuxer's read answers EIO after a few packets.
std::atomic<int> g_readsBeforeError{0};
// Holds the library's av_read_frame while the wrapper is installed, so the wrapper can forward
// calls to it and the test can put it back.
decltype(ff::av_read_frame) g_realReadFrame = nullptr;
int ReadFrameFailingPartWay(AVFormatContext* s, AVPacket* packet)
{
    // fetch_sub returns the value before the decrement. Starting from 40, the first 40 reads pass
    // through and the 41st and every later read return EIO.
    if (g_readsBeforeError.fetch_sub(1) <= 0)
        return AVERROR(EIO);
    return g_realReadFrame(s, packet);
}

TEST_F(TaskSetupTest, AnInputReadShortFailsWithHowMuchWasConverted)
{
    // cause is the expected start of the failure's Cause; an empty one means the input must
    // convert whole.
    struct TCase {
        const char* what;
        bool cutBeforeAdding, cutAfterAdding, readError;
        const char* cause;  // its start; empty: converts whole
    };
    const TCase cases[] = {
        {"cut after it was added", false, true, false, "the file changed after it was added: only "},
        {"cut before it was added", true, false, false, "the file ends after "},
        {"a read error part-way", false, false, true, "reading the file failed after "},
        {"whole", false, false, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        terminates.clear();
        converter->ClearTasks();
        // A fresh copy each round means a cut from an earlier case never carries into the next
        // one.
        const std::string input = CopyOf("long_6s_indexfirst.mp4", "cut.mp4");
        const std::string output = scratch + "/cut_out.mp4";
        // Removed so that the size check reflects only this round's output.
        fs::remove(output);
        if (c.cutBeforeAdding)
            fs::resize_file(input, fs::file_size(input) * 3 / 10);
        AddTaskTo(input, output);
        if (c.cutAfterAdding)
            fs::resize_file(input, fs::file_size(input) * 3 / 10);
        // Saved on every round, so the restore after the batch is also correct in cases that
        // install no wrapper.
        g_realReadFrame = ff::av_read_frame;
        if (c.readError) {
            g_readsBeforeError = 40;
            ff::av_read_frame = &ReadFrameFailingPartWay;
        }
        RunBatch();
        // Restored right after the batch so that later cases and tests read normally.
        ff::av_read_frame = g_realReadFrame;
        const TTerminateInfo info = EventOf(0);
        // An empty cause marks the whole-file case, which only needs to finish.
        if (*c.cause == '\0') {
            EXPECT_TRUE(info.Finished) << info.ExceptionMsg;
            continue;
        }
        EXPECT_FALSE(info.Finished);
        EXPECT_TRUE(info.Exception);
        EXPECT_EQ(info.Cause.rfind(c.cause, 0), 0u) << info.Cause;
        // Besides its prefix, each cause must contain 00:00:06.
        EXPECT_NE(info.Cause.find("00:00:06"), std::string::npos) << info.Cause;
        // What was read is converted and finished: kept.
        EXPECT_GT(SizeOf(output), 0);
    }
}

TEST_F(TaskSetupTest, AFullDiskFailsTheTaskRemovesItsCutOutputAndStartsNoOther)
{
    const std::string first = scratch + "/full0.mp4", second = scratch + "/full1.mp4";
    AddTaskTo(MediaPath("long_6s.mp4"), first);
    AddTaskTo(MediaPath("long_6s.mp4"), second);
    // Sets the room the write wrapper allows, 64 * 1024 bytes, before installing the wrapper.
    test::DiskRoomLeft = 64 * 1024;
    // SetUnicodeIOWriteFunction returns the previous write function, which is put back once the
    // batch is done.
    const auto realWrite = SetUnicodeIOWriteFunction(&test::WriteUntilTheDiskIsFull);
    RunBatch();
    SetUnicodeIOWriteFunction(realWrite);
    const TTerminateInfo failed = EventOf(0);
    EXPECT_TRUE(failed.Exception);
    EXPECT_FALSE(failed.Finished);
    // The cause names the folder of the output that ran out of space.
    EXPECT_EQ(failed.Cause, "the disk is full (no space is left in " + scratch + ")");
    EXPECT_FALSE(Exists(first));
    // The next task never wrote into the full disk: it ended as a stop ends it.
    const TTerminateInfo next = EventOf(1);
    EXPECT_FALSE(next.Finished);
    EXPECT_FALSE(next.Exception);
    EXPECT_FALSE(Exists(second));
    // The closing -1 event still ends the batch after the failure.
    EXPECT_EQ(Terminates().back().Info.TaskIndex, -1);
}

}  // namespace
}  // namespace tessaro
