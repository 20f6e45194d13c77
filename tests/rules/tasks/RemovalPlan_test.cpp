#include <gtest/gtest.h>

#include "rules/tasks/RemovalPlan.h"

namespace tessaro {
namespace {

// A small list: a file task with an effect marker and two detail lines, a
// merge group of two members, a group of three members, a second file.
//   0 a.mp4           (root)
//   1   Effect        (marker of 0)
//   2     Brightness  (detail)
//   3     Contrast    (detail)
//   4 Group1          (root, 2 children)
//   5   m1.mp4
//   6   m2.mp4
//   7 Group2          (root, 3 children)
//   8   n1.mp4
//   9   n2.mp4
//  10   n3.mp4
//  11 b.mp4           (root)
std::vector<TPlanNode> List(const std::vector<int>& selected)
{
    std::vector<TPlanNode> n = {
        {0, -1, "a.mp4", false, 1},  {1, 0, "Effect", false, 2},  {2, 1, "Brightness", false, 0},
        {2, 1, "Contrast", false, 0}, {0, -1, "Group1", false, 2}, {1, 4, "m1.mp4", false, 0},
        {1, 4, "m2.mp4", false, 0},   {0, -1, "Group2", false, 3}, {1, 7, "n1.mp4", false, 0},
        {1, 7, "n2.mp4", false, 0},   {1, 7, "n3.mp4", false, 0},  {0, -1, "b.mp4", false, 0}};
    for (int i : selected)
        n[i].Selected = true;
    return n;
}

struct PlanCase {
    const char* name;
    std::vector<int> selected;
    bool refused;
    std::vector<int> deleted;
    std::vector<int> flagRoots;  // roots whose flag is cleared
    std::vector<int> deselected;
};

class RemovalPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RemovalPlanTest, DecidesBeforeAnythingChanges)
{
    const PlanCase& c = GetParam();
    const TRemovalPlan plan = PlanRemoval(List(c.selected));
    EXPECT_EQ(plan.Refused, c.refused);
    EXPECT_EQ(plan.Delete, c.deleted);
    std::vector<int> flagRoots;
    for (const auto& f : plan.ClearFlags) {
        flagRoots.push_back(f.Root);
        EXPECT_EQ(f.Marker, "Effect");
    }
    EXPECT_EQ(flagRoots, c.flagRoots);
    EXPECT_EQ(plan.Deselect, c.deselected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalPlanTest,
    ::testing::Values(
        PlanCase{"OneTask", {11}, false, {11}, {}, {}},
        // The marker goes with its detail lines and clears its task's flag.
        PlanCase{"EffectMarker", {1}, false, {1}, {0}, {}},
        // A detail line alone is not removed.
        PlanCase{"DetailLineOnly", {2}, false, {}, {}, {2}},
        // A member of a two-member group: nothing at all happens, and the
        // marker selected with it keeps its flag.
        PlanCase{"MemberOfTwo", {1, 5}, true, {}, {}, {}},
        PlanCase{"MemberOfThree", {9}, false, {9}, {}, {}},
        // A task and its own marker: one deletion, no flag to clear.
        PlanCase{"TaskAndItsMarker", {0, 1, 2}, false, {0}, {}, {2}},
        PlanCase{"WholeGroup", {7}, false, {7}, {}, {}},
        PlanCase{"Nothing", {}, false, {}, {}, {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tessaro
