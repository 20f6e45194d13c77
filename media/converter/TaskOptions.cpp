// How the option records become settings of a task, in the order that lets
// the record's fields win over the option text where both name a setting.
#include <ctime>

#include "media/converter/FFmpeg.h"
#include "media/converter/OptionText.h"
#include "media/converter/RecordTimestamp.h"
#include "media/converter/SystemColors.h"

namespace tessaro {

void TFFmpeg::ApplyInputOptions(const TInputOptions& options)
{
    ParseOptionText(options.ExtOptions, ogOther);
    // Codec names here choose the decoders.
    ParseOptionText(options.ExtOptions, ogCodecs);
    if (!options.FileFormat.empty())
        SetFileFormat(options.FileFormat);
    SetStartTime(options.StartTime);
    if (options.ProgramID >= 0)
        SetProgramID(options.ProgramID);
}

void TFFmpeg::ApplyTarget(const TOutputOptions& options)
{
    static const char* const targets[] = {"vcd", "svcd", "dvd"};
    if (options.Target < 1 || options.Target > 3)
        return;
    const char* norm = options.TargetNorm == 1 ? "pal" : options.TargetNorm == 2 ? "ntsc" : "auto";
    const char* defaultNorm = options.TargetDefaultNorm == 1 ? "pal" : "ntsc";
    SetTarget(targets[options.Target - 1], norm, defaultNorm);
}

void TFFmpeg::ApplyOutputOptions(const TOutputOptions& options)
{
    ApplyTarget(options);
    ParseOptionText(options.ExtOptions, ogCodecs);
    if (!options.AudioCodec.empty())
        SetAudioCodec(options.AudioCodec);
    if (!options.VideoCodec.empty())
        SetVideoCodec(options.VideoCodec);
    if (!options.SubtitleCodec.empty())
        SetSubtitleCodec(options.SubtitleCodec);
    ParseOptionText(options.ExtOptions, ogPresets);
    // After the codec names: a preset name may be combined with the codec's.
    if (!options.AudioPreset.empty())
        ApplyPreset("apre", options.AudioPreset);
    if (!options.VideoPreset.empty())
        ApplyPreset("vpre", options.VideoPreset);
    if (!options.SubtitlePreset.empty())
        ApplyPreset("spre", options.SubtitlePreset);
    ParseOptionText(options.ExtOptions, ogOther);
    ApplyOutputFields(options);
    // Frame size after the crop fields, so cropping works on the input's size.
    ParseOptionText(options.ExtOptions, ogFrameSize);
    if (!options.FrameSize.empty())
        SetFrameSize(options.FrameSize);
    ParseOptionText(options.ExtOptions, ogFilters);
    if (!options.VideoFilters.empty())
        SetVideoFilters(options.VideoFilters);
}

void TFFmpeg::ApplyNewStreamOptions(const TOutputOptions& options) { ParseOptionText(options.ExtOptions, ogNewStreams); }

void TFFmpeg::ApplyOutputFields(const TOutputOptions& o)
{
    // Generic options go to the generic setter; a value it refuses is logged there.
    auto generic = [this](const char* name, int value) {
        if (value > 0)
            SetDefaultOptionInt(name, value);
    };
    if (!o.FileFormat.empty())
        SetFileFormat(o.FileFormat);
    generic("packetsize", o.PacketSize);
    generic("muxrate", o.MuxRate);
    if (o.MuxDelay > 0)
        SetMuxMaxDelay(o.MuxDelay);
    if (o.MuxPreload > 0)
        SetMuxPreload(o.MuxPreload);
    if (o.DisableAudio)
        AudioDisable = true;
    if (o.AudioVolume >= 0)
        SetAudioVolume(o.AudioVolume);
    if (o.AudioChannels > 0)
        SetAudioChannels(o.AudioChannels);
    if (o.AudioSampleRate > 0)
        SetAudioSampleRate(o.AudioSampleRate);
    generic("ab", o.AudioBitrate);
    generic("abt", o.AudioBitrateTolerance);
    AudioLanguage = o.AudioLanguage;
    SetAudioSync(o.AudioSync);
    if (!o.AudioTag.empty())
        SetAudioTag(o.AudioTag);
    if (o.DisableVideo)
        VideoDisable = true;
    if (!o.FrameRate.empty())
        SetFrameRate(o.FrameRate);
    if (!o.AspectRatio.empty())
        SetAspectRatio(o.AspectRatio);
    if (o.CropTop >= 0)
        SetCropTop(o.CropTop);
    if (o.CropBottom >= 0)
        SetCropBottom(o.CropBottom);
    if (o.CropLeft >= 0)
        SetCropLeft(o.CropLeft);
    if (o.CropRight >= 0)
        SetCropRight(o.CropRight);
    if (o.PadTop >= 0)
        SetPadTop(o.PadTop);
    if (o.PadBottom >= 0)
        SetPadBottom(o.PadBottom);
    if (o.PadLeft >= 0)
        SetPadLeft(o.PadLeft);
    if (o.PadRight >= 0)
        SetPadRight(o.PadRight);
    SetPadColor(ColorToRGB(o.PadColor));
    generic("g", o.GOPSize);
    generic("vb", o.VideoBitrate);
    generic("maxrate", o.VideoMaxRate);
    generic("minrate", o.VideoMinRate);
    generic("bt", o.VideoBitrateTolerance);
    generic("bufsize", o.VideoBufSize);
    SetVideoSync(o.VideoSync);
    if (!o.VideoTag.empty())
        SetVideoTag(o.VideoTag);
    VideoLanguage = o.VideoLanguage;
    if (o.DisableSubtitle)
        SubtitleDisable = true;
    SubtitleLanguage = o.SubtitleLanguage;
    InputSync = o.InputSync;
    if (o.CopyTimestamps)
        CopyTs = true;
    SetStartTime(o.StartTime);
    SetRecordingTime(o.RecordingTime);
    ApplyMetadata(o.Metadata);
}

void TFFmpeg::ApplyMetadata(const TStreamInfo& m)
{
    // The next output writes RecordingTimestamp as its "creation_time".
    if (m.Timestamp >= 0) {
        // The conversion time is taken from the clock itself: the local-time
        // formula would be an hour off while daylight saving is in force.
        RecordingTimestamp =
            m.Timestamp == 0 ? static_cast<int64_t>(std::time(nullptr)) : LocalDateTimeToUnix(m.Timestamp);
    }
    // Today's muxers store the year as "date" and the author as "artist".
    if (m.Year > 0)
        AddMetadata("date", std::to_string(m.Year));
    if (m.Track > 0)
        AddMetadata("track", std::to_string(m.Track));
    const std::pair<const char*, const std::string*> texts[] = {
        {"title", &m.Title},     {"artist", &m.Author}, {"copyright", &m.Copyright},
        {"comment", &m.Comment}, {"album", &m.Album},   {"genre", &m.Genre},
    };
    for (auto& [key, value] : texts)
        if (!value->empty())
            AddMetadata(key, *value);
}

}  // namespace tessaro
