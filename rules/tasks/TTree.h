// The task record carried by every node of the task list. Plain data, copied
// by value: the merge dialog keeps copies while it rebuilds the list, and the
// conversion threads read records by value. No Qt.
#pragma once

#include <cstdint>
#include <string>

#include "rules/tasks/TProfileFields.h"

namespace tessaro {

// The task states shown in the last column.
constexpr const char* kNoText = "---";  // also: no profile, no estimate
constexpr const char* kStateReady = "Ready";
constexpr const char* kStateConverting = "Converting";
constexpr const char* kStateWaiting = "Waiting";
constexpr const char* kStateDone = "Done";

// The captions of the marker nodes the editing commands add under a task.
constexpr const char* kEffectMarker = "Effect";
constexpr const char* kClipMarker = "Clip";
constexpr const char* kCropMarker = "Crop";

struct TTree : TProfileFields {
    std::string SourceFile;  // merge group: its name; marker and detail: empty
    std::string Caption;     // column 0
    int32_t TaskId = 0;
    std::string DurationText;  // column 1
    std::string SizeText;      // column 2
    std::string ProfileName;   // column 3; "---": never converted
    std::string EstimatedSize;  // column 4
    std::string State;          // column 5
    std::string OutputName;
    int64_t Duration = -1;  // microseconds; -1 unknown
    int32_t ProfileIndex = -1;  // index into Profiles; -1 = no profile
    bool HasAudio = false;
    bool HasVideo = false;
    // The upright picture's size in stored pixels (the display matrix's
    // quarter turns already applied); -1 without video.
    int32_t SourceWidth = -1;
    int32_t SourceHeight = -1;
    // Width over height of one upright source pixel (1 for square pixels):
    // the picture is shown SourceWidth x SourcePixelAspect wide.
    double SourcePixelAspect = 1.0;
    // The profile's fields (Extension, FormatTag, Width ... Formate) come
    // from TProfileFields.
    std::string AspectRatio;
    int32_t Volume = -1;  // -1: keep the source's volume

    bool HasEffect = false;
    bool EffectWholeFrame = false;
    double EffectScaleX = 0;
    double EffectScaleY = 0;
    int32_t EffectLeft = 0;
    int32_t EffectTop = 0;
    int32_t EffectRight = 0;
    int32_t EffectBottom = 0;
    int32_t EffectViewLeft = 0;
    int32_t EffectViewTop = 0;
    int32_t EffectViewRight = 0;
    int32_t EffectViewBottom = 0;
    int32_t Brightness = 0;
    int32_t Mosaic = 0;
    int32_t Contrast = 0;
    int32_t Saturation = 0;
    int32_t Blur = 0;
    int32_t Sharpen = 0;
    int32_t Emboss = 0;
    int32_t Noise = 0;
    int32_t OldFilm = 0;
    int32_t Red = 0;
    int32_t Green = 0;
    int32_t Blue = 0;

    bool IsMergeGroup = false;

    bool HasClip = false;
    int64_t ClipStart = 0;  // microseconds
    int64_t ClipEnd = 0;

    bool HasCrop = false;
    int32_t CropFrameLeft = 0;
    int32_t CropFrameRight = 0;
    int32_t CropFrameTop = 0;
    int32_t CropFrameBottom = 0;
    int32_t CropViewLeft = 0;
    int32_t CropViewRight = 0;
    int32_t CropViewTop = 0;
    int32_t CropViewBottom = 0;
    double CropScaleX = 0;
    double CropScaleY = 0;
    int32_t CropLeft = 0;
    int32_t CropRight = 0;
    int32_t CropTop = 0;
    int32_t CropBottom = 0;
};

// What a node of the list is, from its level and record.
enum class TNodeKind { nkTask, nkMergeGroup, nkMergeMember, nkMarker, nkDetail };

// The marker a caption names; nkMarker only for "Effect", "Clip" and "Crop".
bool IsMarkerCaption(const std::string& caption);
// Level 0 task or group, level 1 marker or member, level 2 detail line.
TNodeKind NodeKindOf(int level, const TTree& record);

// The record of a new marker or detail node: only its caption, and no
// profile, so it can never be taken for a task.
TTree MarkerRecord(const std::string& caption);

}  // namespace tessaro
