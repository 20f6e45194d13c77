// The enabled state of the main window's commands, from the task list and its
// selection; one function decides all of them after every change. No Qt.
#pragma once

#include "rules/tasks/TTree.h"

namespace tessaro {

struct TListFacts {
    bool HasRoots = false;
    bool AnySelected = false;
    // The root of the first selected node.
    bool FirstRootHasVideo = false;
    bool FirstRootIsMergeGroup = false;
    bool AnyRootChecked = false;
};

struct TCommandState {
    bool ListCommands = false;  // Clear, Select All, Check All, Uncheck All
    bool Remove = false;
    bool Profile = false;  // Button_profile, "Add Profile"
    bool Information = false;
    bool SaveProfileAs = false;
    bool Merge = false;
    bool Effect = false;
    bool Clip = false;
    bool Crop = false;
    bool Run = false;  // ZofButton_RUN, "Start Conversion"
    // Nothing selected: the player stops and its controls are disabled.
    bool PlayerIdle = true;
};

TCommandState ComputeCommandState(const TListFacts& facts);

// The task list's popup for the node under the mouse.
struct TPopupFacts {
    bool OnNode = false;
    bool NodeSelected = false;
    int Level = 0;
    TTree Record;  // of the node itself
};
struct TPopupState {
    bool ChangeProfile = false;
    bool AddEffect = false;
    bool AddClip = false;
    bool AddCrop = false;
    bool Remove = false;
    bool Information = false;
    // Clear, Check All, Uncheck All are always enabled.
};

TPopupState ComputePopupState(const TPopupFacts& facts);

}  // namespace tessaro
