// The merge plan's operations and the group facts, as tables where they are alike.
#include <gtest/gtest.h>

#include "rules/merge/MergePlan.h"

namespace tessaro::test {
namespace {

// Builds a plan whose Singles hold the given paths with ids counted up from firstId, so "/a",
// "/b", "/c" get 10, 11, 12.
TMergePlan Singles(std::initializer_list<const char*> paths, int32_t firstId = 10)
{
    TMergePlan plan;
    int32_t id = firstId;
    for (const char* p : paths)
        plan.Singles.push_back({p, id++});
    return plan;
}

// Joining path and id with '#' lets one comparison check both the order and the ids.
std::vector<std::string> Paths(const std::vector<TMergeEntry>& entries)
{
    std::vector<std::string> paths;
    for (const TMergeEntry& e : entries)
        paths.push_back(e.Path + "#" + std::to_string(e.Id));
    return paths;
}

using V = std::vector<std::string>;

// Merge takes indices into Singles in any order, but members keep the Singles order: {2, 0} gives
// /a then /c. It returns the new item's index, makes that item current, and advances both the name
// number and the next id.
TEST(MergePlan, MergeMakesOneRecordOfNameIdAndMembers)
{
    TMergePlan plan = Singles({"/a.mp4", "/b.mp4", "/c.mp4"});
    int number = 1;
    int32_t nextId = 50;
    EXPECT_EQ(plan.Merge({0}, number, nextId), -1);  // one file is not a merge
    ASSERT_EQ(plan.Merge({2, 0}, number, nextId), 0);
    const TMergedItem& item = plan.Items[0];
    EXPECT_EQ(item.Name, "Merged Item 1");
    EXPECT_EQ(item.Id, 50);
    EXPECT_EQ(Paths(item.Members), (V{"/a.mp4#10", "/c.mp4#12"}));
    EXPECT_FALSE(item.Saved);
    EXPECT_EQ(Paths(plan.Singles), (V{"/b.mp4#11"}));
    EXPECT_EQ(plan.CurrentMergedItem, 0);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(nextId, 51);
}

// "merged item 3" counts as taken despite its case. So number 3 is skipped, the item is named 4,
// and the number moves on to 5. The second merge takes the Singles left over, /c and /d.
TEST(MergePlan, NamesSkipTheOnesInUseWhateverTheirCase)
{
    TMergePlan plan = Singles({"/a", "/b", "/c", "/d"});
    plan.Items.push_back({"merged item 3", 7, {{"/x", 1}, {"/y", 2}}, std::nullopt});
    int number = 3;
    int32_t nextId = 60;
    plan.Merge({0, 1}, number, nextId);
    EXPECT_EQ(plan.Items.back().Name, "Merged Item 4");
    EXPECT_EQ(number, 5);
    plan.Merge({0, 1}, number, nextId);
    EXPECT_EQ(plan.Items.back().Name, "Merged Item 5");
    EXPECT_EQ(number, 6);
}

// The new item is appended at 1 and becomes current. After the merge the Singles are /c, /d, /e,
// so Add({1}) moves /d into item 1, not into the old item.
TEST(MergePlan, MergeWhileAnotherItemShowsThenAddJoinsTheNewItem)
{
    TMergePlan plan = Singles({"/a", "/b", "/c", "/d", "/e"});
    plan.Items.push_back({"Old", 7, {{"/x", 1}, {"/y", 2}}, std::nullopt});
    plan.CurrentMergedItem = 0;  // the old item's members show
    int number = 1;
    int32_t nextId = 60;
    ASSERT_EQ(plan.Merge({0, 1}, number, nextId), 1);
    EXPECT_EQ(Paths(plan.Items[1].Members), (V{"/a#10", "/b#11"}));
    EXPECT_EQ(Paths(plan.Items[0].Members), (V{"/x#1", "/y#2"}));
    ASSERT_TRUE(plan.Add({1}));
    EXPECT_EQ(Paths(plan.Items[1].Members), (V{"/a#10", "/b#11", "/d#13"}));
    EXPECT_EQ(Paths(plan.Singles), (V{"/c#12", "/e#14"}));
}

// On x, y, z: MoveDown(0) gives y, x, z and MoveUp(2) then gives y, z, x. The last member can't
// move down and the first can't move up. Remove returns a member to Singles but refuses once only
// two members are left.
TEST(MergePlan, RemoveKeepsTwoMembersAndMovesReorder)
{
    TMergePlan plan;
    plan.Items.push_back({"G", 7, {{"/x", 1}, {"/y", 2}, {"/z", 3}}, std::nullopt});
    plan.CurrentMergedItem = 0;
    EXPECT_TRUE(plan.MoveDown(0));
    EXPECT_FALSE(plan.MoveDown(2));
    EXPECT_TRUE(plan.MoveUp(2));
    EXPECT_FALSE(plan.MoveUp(0));
    EXPECT_EQ(Paths(plan.Items[0].Members), (V{"/y#2", "/z#3", "/x#1"}));
    EXPECT_TRUE(plan.Remove(0));
    EXPECT_FALSE(plan.Remove(0));  // two left
    EXPECT_EQ(Paths(plan.Items[0].Members), (V{"/z#3", "/x#1"}));
    EXPECT_EQ(Paths(plan.Singles), (V{"/y#2"}));
}

// Splitting item 0 erases it, so the current index drops from 2 to 1 and still names "Third". The
// empty item stays in place. Splitting the current item leaves none current (-1), and an
// out-of-range index is refused.
TEST(MergePlan, SplitGivesBackTheItemsOwnMembersAndNeverShiftsTheOthers)
{
    TMergePlan plan;
    // A group without members sits between two others.
    plan.Items.push_back({"First", 7, {{"/a", 1}, {"/b", 2}}, std::nullopt});
    plan.Items.push_back({"Empty", 8, {}, std::nullopt});
    plan.Items.push_back({"Third", 9, {{"/c", 3}, {"/d", 4}}, std::nullopt});
    plan.CurrentMergedItem = 2;  // the third's members show
    ASSERT_TRUE(plan.Split(0));
    EXPECT_EQ(Paths(plan.Singles), (V{"/a#1", "/b#2"}));
    ASSERT_EQ(plan.Items.size(), 2u);
    EXPECT_EQ(plan.Items[0].Name, "Empty");
    EXPECT_TRUE(plan.Items[0].Members.empty());
    EXPECT_EQ(Paths(plan.Items[1].Members), (V{"/c#3", "/d#4"}));
    EXPECT_EQ(plan.CurrentMergedItem, 1);  // still the third
    ASSERT_TRUE(plan.Split(1));
    EXPECT_EQ(plan.CurrentMergedItem, -1);
    EXPECT_EQ(Paths(plan.Singles), (V{"/a#1", "/b#2", "/c#3", "/d#4"}));
    EXPECT_FALSE(plan.Split(5));
}

// The cases run in order on one plan, so each sees the names the earlier ones left. Blank or
// whitespace-only names are empty. A name another item holds, in any case, is used. An item may
// take its own name in another case.
TEST(MergePlan, RenameRefusesEmptyAndUsedNames)
{
    TMergePlan plan;
    plan.Items.push_back({"Merged Item 1", 7, {}, std::nullopt});
    plan.Items.push_back({"Holiday", 8, {}, std::nullopt});
    struct Case {
        int item;
        const char* name;
        TRenameResult result;
        const char* after;
    };
    const Case cases[] = {
        {0, "", TRenameResult::rnEmpty, "Merged Item 1"},
        {0, "   ", TRenameResult::rnEmpty, "Merged Item 1"},
        {0, "HOLIDAY", TRenameResult::rnUsed, "Merged Item 1"},
        {1, "holiday", TRenameResult::rnRenamed, "holiday"},  // its own name in another case
        {0, "Trip", TRenameResult::rnRenamed, "Trip"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plan.Rename(c.item, c.name), c.result) << c.name;
        EXPECT_EQ(plan.Items[c.item].Name, c.after) << c.name;
    }
}

// Builds a task with just the four fields the group facts read.
TTree Member(int64_t duration, bool video, int w, int h)
{
    TTree m;
    m.Duration = duration;
    m.HasVideo = video;
    m.SourceWidth = w;
    m.SourceHeight = h;
    return m;
}

// Durations add up, but the -1 of the third case is left out, giving 1000000 rather than 999999.
// The group has video if any member has. The size is the first member's unless it is 0 x 0; -1 x
// -1 still counts as a size.
TEST(MergePlan, GroupFactsComeFromTheGroupsOwnMembers)
{
    struct Case {
        std::vector<TTree> members;
        int64_t duration;
        bool video;
        int w, h;
    };
    const Case cases[] = {
        {{Member(2000000, true, 320, 240), Member(3000000, true, 1280, 720)}, 5000000, true, 320, 240},
        // Sound only: the first member's -1 x -1.
        {{Member(3000000, false, -1, -1), Member(3000000, false, -1, -1)}, 6000000, false, -1, -1},
        // A first member without a size gives way to the next.
        {{Member(1000000, false, 0, 0), Member(-1, true, 352, 288)}, 1000000, true, 352, 288},
        {{Member(1000000, false, 0, 0)}, 1000000, false, 0, 0},
    };
    for (const Case& c : cases) {
        TGroupFacts facts;
        for (const TTree& m : c.members)
            AddMemberFacts(facts, m);
        EXPECT_EQ(facts.Duration, c.duration);
        EXPECT_EQ(facts.HasVideo, c.video);
        EXPECT_EQ(facts.Width, c.w);
        EXPECT_EQ(facts.Height, c.h);
    }
    // Whole seconds only, with hours not held to two digits: 5999999 µs is 5 s, and 3725000000 µs
    // is 1 h 2 min 5 s.
    EXPECT_EQ(GroupDurationText(5999999), "00:00:05");
    EXPECT_EQ(GroupDurationText(3725000000), "01:02:05");
    EXPECT_EQ(GroupDurationText(int64_t(100) * 3600 * 1000000), "100:00:00");
}

// Only non-zero effects get a line. They appear in a fixed order, Brightness, Contrast, Old Film,
// Blue, whatever order they were set in.
TEST(MergePlan, EffectLinesNameTheNonZeroValuesInOrder)
{
    TTree r;
    r.Blue = 3;
    r.Brightness = 10;
    r.OldFilm = 1;
    r.Contrast = -5;
    EXPECT_EQ(EffectDetailLines(r), (V{"Brightness = 10", "Contrast = -5", "Old Film = 1", "Blue = 3"}));
    EXPECT_TRUE(EffectDetailLines(TTree{}).empty());
}

}  // namespace
}  // namespace tessaro::test
