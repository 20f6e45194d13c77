/*
 * Checks PlanBatch, which turns the list's roots into the batch's planned tasks and the ids of its
 * merge groups. The List helper builds TTree records in a deque and gives TBatchRoot views of
 * them, which point into that deque. Each case of the parameterized test gives the roots and the
 * expected tasks, in order. For each task it gives the root index, the member index, the group
 * index, the task id and whether the hook has an effect, and the case also lists the group ids. A
 * separate test changes a record after planning to show that the hook keeps the values it had when
 * the plan was made.
 */
#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "rules/batch/BatchPlan.h"

namespace tessaro {
namespace {

// One root of a list: a file, or a merge group with its children's captions.
struct RootSpec {
    int32_t id;
    // From the cases, an unchecked root gives no task, and an unchecked group also adds nothing to
    // the group ids.
    bool checked;
    // A profile of "---" makes the root plan nothing, even when it is checked and ready.
    const char* profile;
    // A state of "Done" plans nothing, while "Converting", left after a stop, is planned again.
    const char* state;
    std::vector<const char*> children;  // a merge group when not empty
    int brightness = 0;                 // the root's effect amount, 0: no effect
};

// Expected task: root indexes the roots, member indexes a group's children, and group counts only
// the batch's groups, with -1 in both for a file. In MixedListKeepsItsOrder, id 9 is root 3 but
// group 1.
struct Planned {
    int root, member, group;
    int32_t id;
    bool hooked;
};

struct PlanCase {
    const char* name;
    std::vector<RootSpec> roots;
    std::vector<Planned> tasks;
    // Expected Merge_ID_LIST: the ids of the planned group roots, in list order.
    std::vector<int32_t> groups;
};

// Lets gtest print a case by its name when it fails.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

// Builds the records and the planner's view of them (records outlive the view).
class List {
public:
    explicit List(const std::vector<RootSpec>& specs)
    {
        for (const RootSpec& s : specs) {
            // A deque keeps its elements in place when new ones are appended, so the pointers
            // taken to earlier records stay valid while the children are added.
            TTree& record = records_.emplace_back();
            record.TaskId = s.id;
            // File name and caption both come from the id, so id 7 gives "task7".
            record.SourceFile = record.Caption = "task" + std::to_string(s.id);
            record.ProfileName = s.profile;
            record.State = s.state;
            record.IsMergeGroup = !s.children.empty();
            // In these specs only brightness sets the effect, so any nonzero amount marks the root
            // as having one.
            record.HasEffect = s.brightness != 0;
            record.Brightness = s.brightness;
            // The view holds the checked flag, a pointer to the record and, filled next, pointers
            // to the children.
            TBatchRoot root{s.checked, &record, {}};
            for (const char* caption : s.children) {
                TTree& child = records_.emplace_back();
                child.Caption = caption;
                root.Children.push_back(&child);
            }
            roots.push_back(root);
        }
    }
    std::vector<TBatchRoot> roots;

private:
    std::deque<TTree> records_;  // stable addresses
};

const char* kProfile = "MPEG-4 MP4 Video (*.mp4)";

class BatchPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(BatchPlanTest, PlansTheCheckedTasksInListOrder)
{
    const PlanCase& c = GetParam();
    const List list(c.roots);
    // Tasks are compared one by one so that SCOPED_TRACE names the index of any mismatch.
    const TBatchPlan plan = PlanBatch(list.roots);
    ASSERT_EQ(plan.Tasks.size(), c.tasks.size());
    for (size_t i = 0; i < c.tasks.size(); ++i) {
        SCOPED_TRACE(i);
        const TPlannedTask& t = plan.Tasks[i];
        EXPECT_EQ(t.Root, c.tasks[i].root);
        EXPECT_EQ(t.Member, c.tasks[i].member);
        EXPECT_EQ(t.Group, c.tasks[i].group);
        EXPECT_EQ(t.TaskId, c.tasks[i].id);
        EXPECT_EQ(t.Hook.HasEffect, c.tasks[i].hooked);
        // The hook's id is the task's id, so each member of a group carries the group root's id (7
        // in GroupWithAnEffectMarker).
        EXPECT_EQ(t.Hook.TaskId, c.tasks[i].id);
    }
    EXPECT_EQ(plan.Merge_ID_LIST, c.groups);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchPlanTest,
    ::testing::Values(
        PlanCase{"CheckedFile", {{1, true, kProfile, "Ready", {}}}, {{0, -1, -1, 1, false}}, {}},
        PlanCase{"Unchecked", {{1, false, kProfile, "Ready", {}}}, {}, {}},
        PlanCase{"Done", {{1, true, kProfile, "Done", {}}}, {}, {}},
        PlanCase{"NoProfile", {{1, true, "---", "Ready", {}}}, {}, {}},
        PlanCase{"ConvertingAgainAfterAStop", {{1, true, kProfile, "Converting", {}}}, {{0, -1, -1, 1, false}}, {}},
        // The marker is no member; every member's hook carries the group's effects.
        PlanCase{"GroupWithAnEffectMarker",
                 {{7, true, kProfile, "Ready", {"a.mp4", "Effect", "b.mp4"}, 40}},
                 {{0, 0, 0, 7, true}, {0, 2, 0, 7, true}},
                 {7}},
        PlanCase{"MixedListKeepsItsOrder",
                 {{1, true, kProfile, "Ready", {}, 20},
                  {5, true, kProfile, "Ready", {"a.mp4", "b.mp4"}},
                  {2, false, kProfile, "Ready", {}},
                  {9, true, kProfile, "Ready", {"c.mp4"}},
                  {3, true, kProfile, "Ready", {}}},
                 {{0, -1, -1, 1, true}, {1, 0, 0, 5, false}, {1, 1, 0, 5, false}, {3, 0, 1, 9, false},
                  {4, -1, -1, 3, false}},
                 {5, 9}},
        // A group of nothing but its marker still counts as a group of the batch.
        PlanCase{"GroupWithoutMembers", {{4, true, kProfile, "Ready", {"Effect"}}}, {}, {4}},
        PlanCase{"UncheckedGroup", {{4, false, kProfile, "Ready", {"a.mp4", "b.mp4"}}}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BatchPlanTest, TheHookReadsACopyTakenWhenPlanned)
{
    // A single checked file with brightness 40, so the hook has an effect to copy.
    const List list({{1, true, kProfile, "Ready", {}, 40}});
    TTree& record = const_cast<TTree&>(*list.roots[0].Record);
    record.EffectWholeFrame = true;
    record.EffectLeft = 10, record.EffectTop = 20, record.EffectRight = 30, record.EffectBottom = 40;
    record.OldFilm = 5;
    const TBatchPlan plan = PlanBatch(list.roots);
    // These changes come after PlanBatch, so the hook must still read brightness 40, right edge 30
    // and OldFilm 5.
    record.Brightness = 0;
    record.EffectRight = 99;
    record.OldFilm = 0;
    ASSERT_EQ(plan.Tasks.size(), 1u);
    const TTree& hook = plan.Tasks[0].Hook;
    EXPECT_EQ(hook.Brightness, 40);
    EXPECT_TRUE(hook.EffectWholeFrame);
    EXPECT_EQ(hook.EffectLeft, 10);
    EXPECT_EQ(hook.EffectTop, 20);
    EXPECT_EQ(hook.EffectRight, 30);
    EXPECT_EQ(hook.EffectBottom, 40);
    EXPECT_EQ(hook.OldFilm, 5);
}

}  // namespace
}  // namespace tessaro
