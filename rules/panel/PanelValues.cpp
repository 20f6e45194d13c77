/*
 * Converts between a task's numeric fields and the settings panel's combo texts. Item texts are
 * built from task values so the panel can select the matching item. Chosen or typed texts are read
 * back with strict parsers that reject leading blanks and leftover characters. Profiles are copied
 * into tasks. ProfileCombos is the table the panel fill walks: for each entry, ComboItems splits
 * the profile's list and SelectedText gives the item to select.
 */
#include "rules/panel/PanelValues.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tessaro {
namespace {

// Parses the whole text as base 10. strtoll alone would skip leading blanks and stop at a
// non-digit, so an empty text, a leading blank, leftover characters or an out-of-range value
// (errno set) all answer false and leave Value untouched.
bool ParseInt(const std::string& text, int64_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    value = v;
    return true;
}

// A decimal number in the user's notation ("." or ",").
bool ParseDecimal(std::string text, double& value)
{
    if (text.empty())
        return false;
    // Commas become points, so "12,2" reads as 12.2; the text is a by-value copy, so the caller's
    // string is unchanged.
    for (char& c : text)
        if (c == ',')
            c = '.';
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Rejects partial parses, leading blanks, infinity and NaN, which strtod would otherwise
    // accept.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v) ||
        std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    value = v;
    return true;
}

// The text before the first blank, or the whole text when there is none: "768 kbps" gives "768".
std::string UpToFirstBlank(const std::string& text) { return text.substr(0, text.find(' ')); }

// The leading run of digits, points and commas: "29.97 fps" gives "29.97"; a text starting
// otherwise gives an empty string, which both parsers reject.
std::string LeadingDigitsAndPoints(const std::string& text)
{
    size_t n = 0;
    while (n < text.size() && (std::isdigit(static_cast<unsigned char>(text[n])) || text[n] == '.' || text[n] == ','))
        ++n;
    return text.substr(0, n);
}

// Writes "Default" into the task's encoder field when it is empty, so selecting the item also
// fills the task; then answers the field.
std::string EncoderText(std::string& encoder)
{
    if (encoder.empty())
        encoder = "Default";
    return encoder;
}

}  // namespace

// Reads item by item. Blanks and control characters (bytes up to space) are skipped before each
// item. In a quoted item, a doubled quote gives one quote, a lone quote ends the item, and
// anything after it up to the comma is dropped. An unquoted item keeps its trailing blanks.
// Example: 320*240, "a""b", gives "320*240", a"b and an empty item.
std::vector<std::string> SplitProfileList(const std::string& list)
{
    std::vector<std::string> items;
    if (list.empty())
        return items;
    size_t i = 0;
    for (;;) {
        while (i < list.size() && static_cast<unsigned char>(list[i]) <= ' ')
            ++i;
        std::string item;
        if (i < list.size() && list[i] == '"') {
            ++i;
            while (i < list.size()) {
                if (list[i] == '"') {
                    if (i + 1 < list.size() && list[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += list[i++];
            }
            while (i < list.size() && list[i] != ',')
                ++i;
        } else {
            while (i < list.size() && list[i] != ',')
                item += list[i++];
        }
        items.push_back(item);
        if (i >= list.size())
            break;
        ++i;  // the ","; one at the very end adds an empty item
        if (i >= list.size()) {
            items.emplace_back();
            break;
        }
    }
    return items;
}

std::string ShortestDecimal(double value)
{
    char buffer[64];
    // With %.15g, trailing zeros are dropped and binary noise is hidden: 29.97 prints "29.97" and
    // 25.0 prints "25".
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::string SizeItemText(int32_t width, int32_t height)
{
    return std::to_string(width) + "*" + std::to_string(height);
}

// Whole kbps, truncated: 768999 gives "768 kbps".
std::string VideoBitrateItemText(int64_t bitrate) { return std::to_string(bitrate / 1000) + " kbps"; }

std::string FrameRateItemText(double frameRate) { return ShortestDecimal(frameRate) + " fps"; }

std::string AudioBitrateItemText(int64_t bitrate)
{
    // Divides as a double so that fractions survive: 12200 gives "12.2 kbps".
    return ShortestDecimal(static_cast<double>(bitrate) / 1000) + " kbps";
}

std::string SampleRateItemText(int64_t sampleRate) { return std::to_string(sampleRate) + " Hz"; }

std::string ChannelsItemText(int32_t channels)
{
    // Only the panel lists "6 Channels"; other counts use the dialog's wording.
    if (channels == 6)
        return "6 Channels";
    return DialogChannelsItemText(channels);
}

std::string DialogChannelsItemText(int32_t channels)
{
    if (channels == 1)
        return "1 Channel Mono";
    if (channels == 2)
        return "2 Channels Stereo";
    return std::to_string(channels);
}

std::string EstimatedSizeText(int64_t duration_us, int64_t audioBitrate, int64_t videoBitrate)
{
    // A negative duration stands for an unknown one.
    if (duration_us < 0)
        return "---";
    // Seconds times kilobytes per second, over 1000. Example: 60000000 us with 128000 and 768000
    // bits per second gives 60 x (16 + 96) / 1000, printed as "6.72 MB".
    const double mb = duration_us / 1000000.0 *
                      (audioBitrate / 1000.0 / 8 + videoBitrate / 1000.0 / 8) / 1000;
    // A non-finite result is caught before printing.
    if (!std::isfinite(mb))
        return "---";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f MB", mb);
    return buffer;
}

void ReadSizeText(TTree& task, const std::string& text)
{
    // "Keep Original" first takes the source size; a "*" in the same text still overrides it.
    if (text.find("Keep Original") != std::string::npos) {
        task.Width = task.SourceWidth;
        task.Height = task.SourceHeight;
    }
    const size_t star = text.find('*');
    if (star == std::string::npos)
        return;
    int64_t w = 0, h = 0;
    // Each side must be a bare number: "320*240" sets both, while "320 * 240" sets neither because
    // of the blanks.
    if (ParseInt(text.substr(0, star), w))
        task.Width = static_cast<int32_t>(w);
    if (ParseInt(text.substr(star + 1), h))
        task.Height = static_cast<int32_t>(h);
}

void ReadVideoBitrateText(TTree& task, const std::string& text)
{
    if (text.empty())
        return;
    int64_t kbps = 0;
    // An unparsable number keeps the old bitrate but rounds it down to whole kbps: 768500 becomes
    // 768000.
    if (!ParseInt(UpToFirstBlank(text), kbps))
        kbps = task.VideoBitrate / 1000;
    task.VideoBitrate = kbps * 1000;
}

void ReadAudioBitrateText(TTree& task, const std::string& text)
{
    if (text.empty())
        return;
    double kbps = 0;
    // Rounded to the nearest bit per second: "12,2 kbps" gives 12200. A failed parse leaves the
    // field unchanged.
    if (ParseDecimal(UpToFirstBlank(text), kbps))
        task.AudioBitrate = static_cast<int64_t>(std::nearbyint(kbps * 1000));
}

void ReadFrameRateText(TTree& task, const std::string& text)
{
    double rate = 0;
    // Only the leading number counts: "29.97 fps" sets 29.97.
    if (ParseDecimal(LeadingDigitsAndPoints(text), rate))
        task.FrameRate = rate;
}

void ReadSampleRateText(TTree& task, const std::string& text)
{
    int64_t rate = 0;
    // Points are collected but the integer parse rejects them, so "44.1 kHz" leaves the rate
    // unchanged while "44100 Hz" sets 44100.
    if (ParseInt(LeadingDigitsAndPoints(text), rate))
        task.SampleRate = rate;
}

void ReadChannelsText(TTree& task, const std::string& text)
{
    size_t n = 0;
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n])))
        ++n;
    int64_t channels = 0;
    // Needs a leading digit and at most nine digits, which always fit int32: "2 Channels Stereo"
    // gives 2.
    if (n > 0 && n < 10 && ParseInt(text.substr(0, n), channels))
        task.Channels = static_cast<int32_t>(channels);
}

void ReadNormText(TTree& task, const std::string& text)
{
    int64_t norm = 0;
    if (ParseInt(text, norm))
        task.Norm = static_cast<int32_t>(norm);
}

void ReadVolumeText(TTree& task, const std::string& text)
{
    int64_t volume = 0;
    // Unlike the other readers, a text that does not parse sets -1 rather than keeping the old
    // volume.
    task.Volume = ParseInt(text, volume) ? static_cast<int32_t>(volume) : -1;
}

// An audio-only profile is recognised by a width of 0.
bool ProfileFitsTask(const TFormat& p, const TTree& task) { return task.HasVideo || p.Width == 0; }

void CopyProfileSettings(TTree& task, const TFormat& p)
{
    // Assigns only the TProfileSettings base part; every other task field stays.
    static_cast<TProfileSettings&>(task) = p;
}

void CopyProfileIntoTask(TTree& task, int32_t index, const TFormat& p)
{
    task.ProfileIndex = index;
    task.ProfileName = p.Name;
    // Copies only the TProfileFields base part, after the index and the name are set.
    static_cast<TProfileFields&>(task) = p;
    // The estimate uses the task's own duration with the profile's bitrates.
    task.EstimatedSize = EstimatedSizeText(task.Duration, p.AudioBitrate, p.VideoBitrate);
    task.State = kStateReady;
}

const std::vector<TProfileComboEntry>& ProfileCombos()
{
    // Built once on first use and shared afterwards; the four video combos come before the four
    // audio ones.
    static const std::vector<TProfileComboEntry> combos = {
        {TProfileCombo::Video_size, "Video_size", true, &TFormat::SizeList,
         [](TTree& t) { return SizeItemText(t.Width, t.Height); }},
        {TProfileCombo::video_quality, "video_quality", true, &TFormat::VideoBitrateList,
         [](TTree& t) { return VideoBitrateItemText(t.VideoBitrate); }},
        {TProfileCombo::Video_FrameRate, "Video_FrameRate", true, &TFormat::FrameRateList,
         [](TTree& t) { return FrameRateItemText(t.FrameRate); }},
        {TProfileCombo::Video_Encoder, "Video_Encoder", true, &TFormat::VideoEnclist,
         [](TTree& t) { return EncoderText(t.VideoEncoder); }},
        {TProfileCombo::audio_quality, "audio_quality", false, &TFormat::AudioBitrateList,
         [](TTree& t) { return AudioBitrateItemText(t.AudioBitrate); }},
        {TProfileCombo::Audio_SampleRate, "Audio_SampleRate", false, &TFormat::SampleRateList,
         [](TTree& t) { return SampleRateItemText(t.SampleRate); }},
        {TProfileCombo::Channels, "Channels", false, &TFormat::ChannelsList,
         [](TTree& t) { return ChannelsItemText(t.Channels); }},
        {TProfileCombo::Audio_Encoder, "Audio_Encoder", false, &TFormat::AudioEnclist,
         [](TTree& t) { return EncoderText(t.AudioEncoder); }},
    };
    return combos;
}

std::vector<std::string> ComboItems(const TProfileComboEntry& entry, TFormat& p)
{
    std::string& list = p.*entry.List;
    // Only the two encoder combos get the "Default" fallback. It is written into the profile's own
    // list, so later calls see it too.
    const bool encoder = entry.Combo == TProfileCombo::Video_Encoder || entry.Combo == TProfileCombo::Audio_Encoder;
    if (encoder && list.empty())
        list = "Default";
    return SplitProfileList(list);
}

}  // namespace tessaro
