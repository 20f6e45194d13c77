/*
 * Checks which commands ComputeCommandState enables from the five list facts, and which popup
 * items ComputePopupState enables from the facts of the node under the mouse. The cases fix each
 * combination, so changing a rule means changing a row here.
 */
#include <gtest/gtest.h>

#include "rules/tasks/CommandState.h"

namespace tessaro {
namespace {

// In every case Run follows the fifth fact, and PlayerIdle is true only where nothing is selected.
// A selected merge group turns off Effect, Clip and Crop even though it has video.
TEST(CommandStateTest, FollowsTheSelectionAndTheList)
{
    struct Case {
        const char* name;
        TListFacts facts;
        bool list, remove, effect, clip, crop, merge, run, idle;
    } cases[] = {
        {"Empty", {}, false, false, false, false, false, false, false, true},
        {"TasksNothingSelected", {true, false, false, false, true}, true, false, false, false, false, false,
         true, true},
        {"VideoTask", {true, true, true, false, true}, true, true, true, true, true, true, true, false},
        // Without video neither effect nor crop.
        {"AudioTask", {true, true, false, false, false}, true, true, false, true, false, true, false, false},
        {"MergeGroup", {true, true, true, true, true}, true, true, false, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        const TCommandState s = ComputeCommandState(c.facts);
        EXPECT_EQ(s.ListCommands, c.list) << c.name;
        EXPECT_EQ(s.Remove, c.remove) << c.name;
        // Profile is expected to match Remove in every case.
        EXPECT_EQ(s.Profile, c.remove) << c.name;
        EXPECT_EQ(s.Effect, c.effect) << c.name;
        EXPECT_EQ(s.Clip, c.clip) << c.name;
        EXPECT_EQ(s.Crop, c.crop) << c.name;
        EXPECT_EQ(s.Merge, c.merge) << c.name;
        EXPECT_EQ(s.Run, c.run) << c.name;
        EXPECT_EQ(s.PlayerIdle, c.idle) << c.name;
    }
}

// A node that is not selected enables nothing. A level-1 node with an empty record enables clip
// and information but not effect or crop. A group allows only profile change, removal and effects.
TEST(CommandStateTest, PopupFollowsTheNodeUnderTheMouse)
{
    TTree video;
    video.HasVideo = true;
    TTree audio;
    TTree group;
    group.IsMergeGroup = true;
    group.HasVideo = true;
    struct Case {
        const char* name;
        TPopupFacts facts;
        bool change, effect, clip, crop, info;
    } cases[] = {
        {"NoNode", {}, false, false, false, false, false},
        {"NotSelected", {true, false, 0, video}, false, false, false, false, false},
        {"VideoFile", {true, true, 0, video}, true, true, true, true, true},
        // A file without video disables "Add Effect" and "Add Crop".
        {"AudioFile", {true, true, 0, audio}, true, false, true, false, true},
        {"Group", {true, true, 0, group}, true, true, false, false, false},
        {"Marker", {true, true, 1, TTree{}}, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        const TPopupState s = ComputePopupState(c.facts);
        EXPECT_EQ(s.ChangeProfile, c.change) << c.name;
        // Remove is expected to match ChangeProfile in every case.
        EXPECT_EQ(s.Remove, c.change) << c.name;
        EXPECT_EQ(s.AddEffect, c.effect) << c.name;
        EXPECT_EQ(s.AddClip, c.clip) << c.name;
        EXPECT_EQ(s.AddCrop, c.crop) << c.name;
        EXPECT_EQ(s.Information, c.info) << c.name;
    }
}

}  // namespace
}  // namespace tessaro
