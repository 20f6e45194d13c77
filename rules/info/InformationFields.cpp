/*
 * Builds the information dialog's text fields from the probe's information text, the first video
 * and audio stream records, and the file's own timestamps. InfoTextValue cuts labelled values out
 * of the text. The numeric formatters turn stream values into fps, kbps and Hz texts, each left
 * empty where the value is negative or unusable. InformationFieldsOf takes the file path from the
 * text's "File Name: " line and uses it both to split name from folder and to read the creation
 * time from disk.
 */
#include "rules/info/InformationFields.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <ctime>

namespace tessaro {
namespace {

// The shortest text that reads back as the value, in "." notation.
std::string NumberText(double value)
{
    char text[32];
    // std::to_chars with no format gives the shortest form that reads back exactly, independent of
    // locale; on failure the text is empty.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace

std::string InfoTextValue(const std::string& text, const std::string& key, char end, size_t width)
{
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size();
    // Width counts from the key's first byte, not the value's. For example, "Duration: 00:01:02\r"
    // with width 51 yields "00:01:02", and a key of 51 or more bytes yields nothing.
    const size_t limit = width == std::string::npos ? text.size() : std::min(text.size(), at + width);
    if (from >= limit)
        return {};
    const size_t stop = text.find(end, from);
    return text.substr(from, (stop == std::string::npos || stop >= limit ? limit : stop) - from);
}

std::string FrameRateText(int32_t numerator, int32_t denominator)
{
    if (numerator < 0 || denominator <= 0)
        return {};
    // At most two decimals, no trailing zeros.
    const double rate = std::nearbyint(static_cast<double>(numerator) / denominator * 100) / 100;
    return NumberText(rate) + " fps";
}

std::string AudioBitRateText(int32_t bitRate)
{
    if (bitRate < 0)
        return {};
    return NumberText(bitRate / 1000.0) + " kbps";
}

std::string LocalDateTimeText(int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&time, &local))
        return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d,%H:%M:%S", &local);
    return text;
}

std::string CreationTimeText(const std::string& path)
{
    struct statx facts {};
    // The birth time is present only when stx_mask reports it, since not every file system records
    // one.
    if (path.empty() || ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &facts) != 0)
        return {};
    if (facts.stx_mask & STATX_BTIME)
        return LocalDateTimeText(facts.stx_btime.tv_sec);
    return LocalDateTimeText(facts.stx_mtime.tv_sec);
}

TInformationFields InformationFieldsOf(const std::string& infoText, const TVideoStreamInfo& video,
                                       const TAudioStreamInfo& audio)
{
    TInformationFields fields;
    // The whole path line, however long.
    const std::string path = InfoTextValue(infoText, "File Name: ", '\r', std::string::npos);
    const size_t slash = path.rfind('/');
    fields.Name = slash == std::string::npos ? path : path.substr(slash + 1);
    fields.Folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    fields.Duration = InfoTextValue(infoText, "Duration: ", '\r', 51);
    fields.BitRate = InfoTextValue(infoText, "Bit Rate: ", '\r', 51);
    fields.Size = InfoTextValue(infoText, "File Size: ", '\r', 51);
    fields.Created = CreationTimeText(path);
    fields.VideoCodec = InfoTextValue(infoText, "Video: ", ',', 51);
    // Negative sizes mark an unknown video stream, and frame size and rate are then left empty.
    if (video.Width >= 0 && video.Height >= 0) {
        fields.FrameSize = std::to_string(video.Width) + " X " + std::to_string(video.Height) + " pixels";
        fields.FrameRate = FrameRateText(video.FrameRateNum, video.FrameRateDen);
    }
    fields.AudioCodec = InfoTextValue(infoText, "Audio: ", ',', 51);
    fields.AudioBitRate = AudioBitRateText(audio.BitRate);
    if (audio.SampleRate >= 0)
        fields.AudioSampleRate = std::to_string(audio.SampleRate) + " Hz";
    if (audio.Channels >= 0)
        fields.AudioChannels = std::to_string(audio.Channels);
    return fields;
}

}  // namespace tessaro
