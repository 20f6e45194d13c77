// The settings panel's rules without Qt: the profile lists, the texts that
// select a combo item, reading a combo's text back into a task, the
// estimated size, and copying a profile into a task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/profiles/TFormat.h"
#include "rules/tasks/TTree.h"

namespace tessaro {

// A profile list split at every ","; blanks and control characters before an
// item are skipped, an item may be quoted, a final "," adds an empty item.
std::vector<std::string> SplitProfileList(const std::string& list);

// The shortest decimal form of a number ("29.97", "25", "12.2").
std::string ShortestDecimal(double value);

std::string SizeItemText(int32_t width, int32_t height);      // "320*240"
std::string VideoBitrateItemText(int64_t bitrate);            // "768 kbps"
std::string FrameRateItemText(double frameRate);              // "29.97 fps"
std::string AudioBitrateItemText(int64_t bitrate);            // "12.2 kbps"
std::string SampleRateItemText(int64_t sampleRate);           // "44100 Hz"
// The panel's text: "1 Channel Mono", "2 Channels Stereo", "6 Channels", else the number.
std::string ChannelsItemText(int32_t channels);
// The dialog's Default and Cancel: no "6 Channels".
std::string DialogChannelsItemText(int32_t channels);

// "d / 1e6 x (a / 8000 + v / 8000) / 1000" as "0.00 MB"; "---" when the
// duration is unknown.
std::string EstimatedSizeText(int64_t duration_us, int64_t audioBitrate, int64_t videoBitrate);

// Reading the panel's texts into a task; a text that does not parse leaves
// the field as it was (the volume then becomes -1).
void ReadSizeText(TTree& task, const std::string& text);
void ReadVideoBitrateText(TTree& task, const std::string& text);
void ReadAudioBitrateText(TTree& task, const std::string& text);
void ReadFrameRateText(TTree& task, const std::string& text);
void ReadSampleRateText(TTree& task, const std::string& text);
void ReadChannelsText(TTree& task, const std::string& text);
void ReadNormText(TTree& task, const std::string& text);
void ReadVolumeText(TTree& task, const std::string& text);

// Whether profile P may be applied to the task: the task has video or the
// profile is audio-only.
bool ProfileFitsTask(const TFormat& p, const TTree& task);
// Copies profile Index into the task, with its estimated size, "Ready".
// AspectRatio and Volume stay.
void CopyProfileIntoTask(TTree& task, int32_t index, const TFormat& p);
// The fourteen values "Default" resets: sizes, rates, encoders, the rest.
void CopyProfileSettings(TTree& task, const TFormat& p);

// The eight combos a profile fills, in fill order.
enum class TProfileCombo {
    Video_size, video_quality, Video_FrameRate, Video_Encoder,
    audio_quality, Audio_SampleRate, Channels, Audio_Encoder
};
struct TProfileComboEntry {
    TProfileCombo Combo;
    const char* Name;
    bool Video;                            // emptied for an audio-only profile
    std::string TFormat::*List;            // the items
    std::string (*SelectedText)(TTree&);   // the item to select
};
// The table the panel fill walks.
const std::vector<TProfileComboEntry>& ProfileCombos();

// The items of a combo for profile P; an empty encoder list becomes "Default"
// in the profile itself.
std::vector<std::string> ComboItems(const TProfileComboEntry& entry, TFormat& p);

}  // namespace tessaro
