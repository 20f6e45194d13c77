#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/batch/BatchRun.h"

namespace tessaro {
namespace {

std::vector<int32_t> Ids(const TEngineTaskIds& ids)
{
    std::vector<int32_t> out;
    for (int i = 0; i < ids.Count(); ++i)
        out.push_back(*ids.At(i));
    return out;
}

TPlannedTask Task(int root, int member, int group, int32_t id)
{
    TPlannedTask t;
    t.Root = root, t.Member = member, t.Group = group, t.TaskId = id;
    return t;
}

// A file (id 1), a group of three members (id 7), a group of two (id 8).
TBatchPlan ThreeRoots()
{
    TBatchPlan plan;
    plan.Tasks = {Task(0, -1, -1, 1), Task(1, 0, 0, 7), Task(1, 1, 0, 7), Task(1, 2, 0, 7), Task(2, 0, 1, 8),
                  Task(2, 1, 1, 8)};
    plan.Merge_ID_LIST = {7, 8};
    return plan;
}

// The member round as the start command drives it: planned task P becomes
// the next engine task unless it is listed as failing to open.
void AddTasks(TBatchRun& run, const std::vector<int>& failToOpen = {})
{
    int index = 0;
    const std::vector<TPlannedTask> tasks = run.Plan().Tasks;
    for (size_t p = 0; p < tasks.size(); ++p) {
        const TPlannedTask& t = tasks[p];
        if (std::find(failToOpen.begin(), failToOpen.end(), static_cast<int>(p)) != failToOpen.end()) {
            run.MemberFailed(t.Group);
            continue;
        }
        const std::string file = "Merge/Merge_Temp_(new_" + std::to_string(p) + ").mp4";
        run.OutputSet(t.TaskId, t.Group >= 0 ? &file : nullptr);
        run.TaskAdded(index++, static_cast<int>(p));
    }
}

// No output exists before its task runs, so the names given in a start
// count as taken until the batch is over; the failures of one batch are not
// counted in the next.
TEST(BatchRunTest, OutputNamesStayTakenAndFailuresCountForOneBatch)
{
    TBatchRun run;
    run.Begin(ThreeRoots());
    run.ReserveOutputName("/out/a_(new).mp4");
    run.NoteFailure();
    EXPECT_TRUE(run.OutputNameReserved("/out/a_(new).mp4"));
    EXPECT_FALSE(run.OutputNameReserved("/out/a_(new_1).mp4"));
    EXPECT_EQ(run.FailedCount(), 1);
    run.Begin(ThreeRoots());
    EXPECT_FALSE(run.OutputNameReserved("/out/a_(new).mp4"));
    EXPECT_EQ(run.FailedCount(), 0);
}

TEST(BatchRunTest, TheMemberRoundMapsEngineTasksToTheirTasksAndGroups)
{
    TBatchRun run;
    run.Begin(ThreeRoots());
    AddTasks(run, {2});  // the second member of group 7 does not open
    EXPECT_EQ(Ids(run.EngineTaskIds), (std::vector<int32_t>{1, 7, 7, 8, 8}));
    EXPECT_FALSE(run.EngineTaskIds.At(5));
    EXPECT_FALSE(run.EngineTaskIds.At(-1));
    ASSERT_EQ(run.MergeTemp.size(), 2u);
    EXPECT_EQ(run.MergeTemp[0].GroupId, 7);
    EXPECT_EQ(run.MergeTemp[0].Files,
              (std::vector<std::string>{"Merge/Merge_Temp_(new_1).mp4", "Merge/Merge_Temp_(new_3).mp4"}));
    EXPECT_TRUE(run.MergeTemp[0].Failed);
    EXPECT_FALSE(run.MergeTemp[1].Failed);
    // Engine task 2 is the third planned task: the group's last member.
    ASSERT_TRUE(run.PlannedTaskAt(2));
    EXPECT_EQ(run.PlannedTaskAt(2)->Member, 2);
    EXPECT_FALSE(run.PlannedTaskAt(5));
}

// Which group a task's end fails: only a member's failure in the member round.
TEST(BatchRunTest, AFailedMemberFailsItsGroupOnly)
{
    const struct {
        const char* name;
        int index;
        bool failed;
        bool joinPass;
        bool failed7, failed8;
    } cases[] = {
        {"member of 7 fails", 1, true, false, true, false},
        {"member of 8 fails", 4, true, false, false, true},
        {"member finishes", 4, false, false, false, false},
        {"file fails", 0, true, false, false, false},
        {"unknown task fails", 9, true, false, false, false},
        {"fails in the join pass", 4, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBatchRun run;
        run.Begin(ThreeRoots());
        AddTasks(run, {});
        run.JoinPass = c.joinPass;
        run.TaskEnded(c.index, c.failed);
        EXPECT_EQ(run.MergeTemp[0].Failed, c.failed7);
        EXPECT_EQ(run.MergeTemp[1].Failed, c.failed8);
    }
}

// The output the batch shows when done: a file's or a joined group's,
// never a member's temporary file, also once the user stopped the batch.
TEST(BatchRunTest, OnlyAFilesOrAJoinTasksOutputIsRemembered)
{
    const struct {
        const char* name;
        int index;
        void (*then)(TBatchRun&);
        bool remembered;
    } cases[] = {
        {"a file", 0, [](TBatchRun&) {}, true},
        {"a member of 7", 1, [](TBatchRun&) {}, false},
        {"the last member of 8", 4, [](TBatchRun&) {}, false},
        {"a member after a stop", 3, [](TBatchRun& r) { r.StopConfirmed(); }, false},
        {"the join task", 0, [](TBatchRun& r) { r.JoinPassReady(); }, true},
        {"a second join task", 1, [](TBatchRun& r) { r.JoinPassReady(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBatchRun run;
        run.Begin(ThreeRoots());
        AddTasks(run);
        c.then(run);
        EXPECT_EQ(run.RemembersOutput(c.index), c.remembered);
    }
}

TEST(BatchRunTest, AFinishedGroupWaitsForTheJoinPassAndIsDoneAfterIt)
{
    const struct {
        bool mergeGroup, joinPass;
        const char* state;
    } cases[] = {{false, false, "Done"}, {true, false, "Waiting"}, {true, true, "Done"}, {false, true, "Done"}};
    for (const auto& c : cases) {
        TBatchRun run;
        run.JoinPass = c.joinPass;
        EXPECT_STREQ(run.FinishedState(c.mergeGroup), c.state) << c.mergeGroup << c.joinPass;
    }
}

// A failed task's node is to be converted again, and so is a group that lost
// a member; a stopped task's node keeps its state.
TEST(BatchRunTest, AnEndedTasksNodeShowsWhatBecameOfIt)
{
    const struct {
        const char* name;
        int index;
        bool mergeGroup, finished, failed, joinPass;
        const char* state;
    } cases[] = {
        {"a file finishes", 0, false, true, false, false, "Done"},
        {"a file fails", 0, false, false, true, false, "Ready"},
        {"a file is stopped", 0, false, false, false, false, nullptr},
        {"a member finishes", 4, true, true, false, false, "Waiting"},
        {"a member fails", 4, true, false, true, false, "Ready"},
        {"a member after its group lost one", 3, true, true, false, false, "Ready"},
        {"a join task finishes", 0, true, true, false, true, "Done"},
        {"a join task fails", 0, true, false, true, true, "Ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBatchRun run;
        run.Begin(ThreeRoots());
        AddTasks(run);
        run.TaskEnded(1, true);  // group 7 lost its first member
        if (c.joinPass)
            run.JoinPassReady();
        run.TaskEnded(c.index, c.failed);
        const char* state = run.EndedState(c.index, c.mergeGroup, c.finished, c.failed);
        if (c.state)
            EXPECT_STREQ(state, c.state);
        else
            EXPECT_EQ(state, nullptr);
    }
}

TEST(BatchRunTest, TheFailuresAreCountedUntilTheNextBatch)
{
    TBatchRun run;
    run.Begin(ThreeRoots());
    EXPECT_EQ(run.FailedCount(), 0);
    run.NoteFailure();
    run.NoteFailure();
    EXPECT_EQ(run.FailedCount(), 2);
    run.Close();
    EXPECT_EQ(run.FailedCount(), 2);  // the window's end still reads them
    run.Begin(ThreeRoots());
    EXPECT_EQ(run.FailedCount(), 0);
}

// After the all-done event: the join pass when the batch has merge groups
// and none followed yet, else the batch is finished.
TEST(BatchRunTest, TheEndOfTheBatchStartsTheJoinPassOnlyForGroupsNotYetJoined)
{
    TBatchPlan filesOnly;
    filesOnly.Tasks = {Task(0, -1, -1, 1)};
    TBatchPlan emptyGroup;
    emptyGroup.Merge_ID_LIST = {4};
    const struct {
        const char* name;
        TBatchPlan plan;
        void (*then)(TBatchRun&);
        TBatchEnd end;
    } cases[] = {
        {"files only", filesOnly, [](TBatchRun&) {}, TBatchEnd::beFinish},
        {"member round", ThreeRoots(), [](TBatchRun&) {}, TBatchEnd::beStartJoinPass},
        {"a group without members", emptyGroup, [](TBatchRun&) {}, TBatchEnd::beStartJoinPass},
        {"after the join pass", ThreeRoots(), [](TBatchRun& r) { r.JoinPassReady(); }, TBatchEnd::beFinish},
        {"stopped by the user", ThreeRoots(), [](TBatchRun& r) { r.StopConfirmed(); }, TBatchEnd::beFinish},
        {"start abandoned", ThreeRoots(), [](TBatchRun& r) { r.Abandon(); }, TBatchEnd::beFinish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBatchRun run;
        run.Begin(c.plan);
        AddTasks(run);
        c.then(run);
        EXPECT_EQ(run.AllEnded(), c.end);
    }
}

TEST(BatchRunTest, TheJoinPassJoinsWholeGroupsAndRemovesTheOthersParts)
{
    TBatchPlan plan = ThreeRoots();
    plan.Tasks.push_back(Task(3, 0, 2, 9));  // a third group whose only member fails
    plan.Merge_ID_LIST.push_back(9);
    TBatchRun run;
    run.Begin(plan);
    AddTasks(run, {2, 6});
    const std::vector<TJoinGroup> groups = run.JoinGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].GroupId, 7);
    EXPECT_FALSE(groups[0].Join);  // lost a member: its two parts are only removed
    EXPECT_EQ(groups[0].Files.size(), 2u);
    EXPECT_EQ(groups[1].GroupId, 8);
    EXPECT_TRUE(groups[1].Join);
    EXPECT_EQ(groups[1].Files,
              (std::vector<std::string>{"Merge/Merge_Temp_(new_4).mp4", "Merge/Merge_Temp_(new_5).mp4"}));
    EXPECT_EQ(groups[2].GroupId, 9);
    EXPECT_FALSE(groups[2].Join);
    EXPECT_TRUE(groups[2].Files.empty());

    // The join task of group 8: its output names no id; its events mark the group.
    run.JoinGroupBegins();
    EXPECT_TRUE(run.JoinPass);
    EXPECT_TRUE(run.JoinOutputs);
    run.OutputSet(42, nullptr);
    run.GroupJoined(8);
    run.JoinPassReady();
    EXPECT_EQ(Ids(run.EngineTaskIds), (std::vector<int32_t>{8}));
    EXPECT_TRUE(run.Plan().Merge_ID_LIST.empty());
    EXPECT_FALSE(run.PlannedTaskAt(0));  // no member's hook for the join task
    EXPECT_STREQ(run.FinishedState(true), "Done");
}

TEST(BatchRunTest, AJoinPassWithNothingToJoinLeavesNoIds)
{
    TBatchRun run;
    run.Begin(ThreeRoots());
    AddTasks(run, {1, 5});
    run.JoinPassReady();
    EXPECT_EQ(run.EngineTaskIds.Count(), 0);
    EXPECT_TRUE(run.JoinPass);
    EXPECT_FALSE(run.JoinOutputs);
}

TEST(BatchRunTest, ClosingHandsOverEveryTemporaryFileAndClearsTheFlags)
{
    TBatchRun run;
    run.Begin(ThreeRoots());
    AddTasks(run, {2});
    run.StopConfirmed();
    EXPECT_TRUE(run.UserStopped());
    EXPECT_TRUE(run.JoinPass);
    run.JoinOutputs = true;
    const std::vector<std::string> files = run.Close();
    EXPECT_EQ(files.size(), 4u);
    EXPECT_TRUE(run.MergeTemp.empty());
    EXPECT_FALSE(run.JoinPass);
    EXPECT_FALSE(run.JoinOutputs);
    EXPECT_TRUE(run.Close().empty());
    // The ids stay for the events that may still come; the next batch resets all.
    EXPECT_EQ(run.EngineTaskIds.Count(), 5);
    run.Begin(ThreeRoots());
    EXPECT_FALSE(run.UserStopped());
    EXPECT_EQ(run.EngineTaskIds.Count(), 0);
}

}  // namespace
}  // namespace tessaro
