#include "rules/tasks/CommandState.h"

namespace tessaro {

TCommandState ComputeCommandState(const TListFacts& f)
{
    TCommandState s;
    s.ListCommands = f.HasRoots;
    s.Run = f.AnyRootChecked;
    s.PlayerIdle = !f.AnySelected;
    if (!f.AnySelected)
        return s;
    s.Remove = s.Profile = s.Information = s.SaveProfileAs = s.Merge = true;
    // A group converts its members as they are: no clip, effect or crop on it.
    s.Clip = !f.FirstRootIsMergeGroup;
    s.Effect = s.Crop = f.FirstRootHasVideo && !f.FirstRootIsMergeGroup;
    return s;
}

TPopupState ComputePopupState(const TPopupFacts& f)
{
    TPopupState s;
    if (!f.OnNode || !f.NodeSelected)
        return s;
    s.ChangeProfile = s.AddEffect = s.AddClip = s.AddCrop = s.Remove = s.Information = true;
    if (f.Level == 0 && f.Record.IsMergeGroup)
        s.AddClip = s.AddCrop = s.Information = false;
    // Markers and detail lines carry no stream facts, so they count as without video.
    if (!f.Record.HasVideo)
        s.AddEffect = s.AddCrop = false;
    return s;
}

}  // namespace tessaro
