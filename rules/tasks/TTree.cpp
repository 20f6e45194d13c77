/*
 * Classifies list nodes by level and record, and builds bare marker records. Marker captions must
 * match exactly.
 */
#include "rules/tasks/TTree.h"

namespace tessaro {

bool IsMarkerCaption(const std::string& caption)
{
    return caption == kEffectMarker || caption == kClipMarker || caption == kCropMarker;
}

TNodeKind NodeKindOf(int level, const TTree& record)
{
    // Negative levels are treated as level 0.
    if (level <= 0)
        return record.IsMergeGroup ? TNodeKind::nkMergeGroup : TNodeKind::nkTask;
    if (level >= 2)
        return TNodeKind::nkDetail;
    return IsMarkerCaption(record.Caption) ? TNodeKind::nkMarker : TNodeKind::nkMergeMember;
}

TTree MarkerRecord(const std::string& caption)
{
    TTree record;
    record.Caption = caption;
    return record;
}

}  // namespace tessaro
