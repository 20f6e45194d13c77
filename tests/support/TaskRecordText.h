// Every field of a task record as one text, so that a test can tell two
// records apart field by field (doubles with all their digits).
#pragma once

#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

#include "rules/tasks/TTree.h"

namespace tessaro::test {

// Writes one "Name=value" line per field in a fixed order, so two texts can be compared or diffed
// line by line.
inline std::string TaskRecordText(const TTree& t)
{
    std::ostringstream o;
    // max_digits10 (17 for double) makes each double print with enough digits to round-trip, so
    // values differing only in the last bit still print differently: 0.1 prints as
    // 0.10000000000000001. The precision does not affect integers or strings.
    o << std::setprecision(std::numeric_limits<double>::max_digits10);
    // The generic lambda uses each field's own operator<<. No boolalpha is set, so any bool field
    // prints as 1 or 0, and strings print without quotes.
    const auto field = [&o](const char* name, const auto& value) { o << name << '=' << value << '\n'; };
    field("Width", t.Width);
    field("Height", t.Height);
    field("VideoBitrate", t.VideoBitrate);
    field("FrameRate", t.FrameRate);
    field("SampleRate", t.SampleRate);
    field("AudioBitrate", t.AudioBitrate);
    field("Channels", t.Channels);
    field("Interpolation", t.Interpolation);
    field("ResizeStyle", t.ResizeStyle);
    field("Zoom", t.Zoom);
    // Text fields follow the numeric settings. A value that contains a newline would span two
    // lines of the result.
    field("AudioEncoder", t.AudioEncoder);
    field("VideoEncoder", t.VideoEncoder);
    field("Norm", t.Norm);
    field("Formate", t.Formate);
    field("Extension", t.Extension);
    field("FormatTag", t.FormatTag);
    field("SourceFile", t.SourceFile);
    field("Caption", t.Caption);
    field("TaskId", t.TaskId);
    field("DurationText", t.DurationText);
    field("SizeText", t.SizeText);
    field("ProfileName", t.ProfileName);
    field("EstimatedSize", t.EstimatedSize);
    field("State", t.State);
    field("OutputName", t.OutputName);
    field("Duration", t.Duration);
    field("ProfileIndex", t.ProfileIndex);
    field("HasAudio", t.HasAudio);
    field("HasVideo", t.HasVideo);
    field("SourceWidth", t.SourceWidth);
    field("SourceHeight", t.SourceHeight);
    field("SourcePixelAspect", t.SourcePixelAspect);
    field("AspectRatio", t.AspectRatio);
    field("Volume", t.Volume);
    field("HasEffect", t.HasEffect);
    field("EffectWholeFrame", t.EffectWholeFrame);
    field("EffectScaleX", t.EffectScaleX);
    field("EffectScaleY", t.EffectScaleY);
    field("EffectLeft", t.EffectLeft);
    field("EffectTop", t.EffectTop);
    field("EffectRight", t.EffectRight);
    field("EffectBottom", t.EffectBottom);
    field("EffectViewLeft", t.EffectViewLeft);
    field("EffectViewTop", t.EffectViewTop);
    field("EffectViewRight", t.EffectViewRight);
    field("EffectViewBottom", t.EffectViewBottom);
    field("Brightness", t.Brightness);
    field("Mosaic", t.Mosaic);
    field("Contrast", t.Contrast);
    field("Saturation", t.Saturation);
    field("Blur", t.Blur);
    field("Sharpen", t.Sharpen);
    field("Emboss", t.Emboss);
    field("Noise", t.Noise);
    field("OldFilm", t.OldFilm);
    field("Red", t.Red);
    field("Green", t.Green);
    field("Blue", t.Blue);
    field("IsMergeGroup", t.IsMergeGroup);
    field("HasClip", t.HasClip);
    // The clip, crop and effect fields are written whether or not their Has flag is set, so stale
    // values in a disabled part still make two records differ.
    field("ClipStart", t.ClipStart);
    field("ClipEnd", t.ClipEnd);
    field("HasCrop", t.HasCrop);
    field("CropFrameLeft", t.CropFrameLeft);
    field("CropFrameRight", t.CropFrameRight);
    field("CropFrameTop", t.CropFrameTop);
    field("CropFrameBottom", t.CropFrameBottom);
    field("CropViewLeft", t.CropViewLeft);
    field("CropViewRight", t.CropViewRight);
    field("CropViewTop", t.CropViewTop);
    field("CropViewBottom", t.CropViewBottom);
    field("CropScaleX", t.CropScaleX);
    field("CropScaleY", t.CropScaleY);
    field("CropLeft", t.CropLeft);
    field("CropRight", t.CropRight);
    field("CropTop", t.CropTop);
    field("CropBottom", t.CropBottom);
    return o.str();
}

}  // namespace tessaro::test
