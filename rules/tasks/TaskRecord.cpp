/*
 * Builds a new task record from probe facts. Column texts are cut from the information text at
 * fixed offsets after the keys "Duration:" and "File Size:", and stop at the first CR or LF. An
 * absent key gives an empty text. The picture's size and pixel aspect are turned upright according
 * to the rotation.
 */
#include "rules/tasks/TaskRecord.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace tessaro {
namespace {

std::string CutAtLineEnd(std::string text)
{
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

std::string AfterDuration(const std::string& info, size_t count)
{
    const size_t p = info.find("Duration:");
    // The offset 10 skips "Duration:" and its space; a key at the very end gives an empty text.
    if (p == std::string::npos || p + 10 > info.size())
        return {};
    // With "Duration: 00:01:23.456\r\n", a count of 8 gives "00:01:23" and 12 gives
    // "00:01:23.456"; substr clips a count past the end.
    return CutAtLineEnd(info.substr(p + 10, count));
}

}  // namespace

std::string DurationTextOf(const std::string& infoText) { return AfterDuration(infoText, 8); }

std::string TotalTimeTextOf(const std::string& infoText) { return AfterDuration(infoText, 12); }

std::string SizeTextOf(const std::string& infoText)
{
    const size_t q = infoText.find("File Size:");
    if (q == std::string::npos)
        return {};
    // The line end is looked for within 51 characters of the key.
    const size_t scanEnd = std::min(infoText.size(), q + 51);
    size_t end = infoText.find('\r', q);
    if (end == std::string::npos || end > scanEnd)
        end = scanEnd;
    const size_t start = q + 11;
    if (start >= end)
        return {};
    // "File Size: 12.5 mb\r\n" gives "12.5 MB"; a bare LF inside the window is cut here.
    std::string text = CutAtLineEnd(infoText.substr(start, end - start));
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

TTree NewTaskRecord(const TProbeFacts& facts, int32_t taskId)
{
    TTree r;
    r.TaskId = taskId;
    r.SourceFile = facts.Path;
    r.Caption = FileNameOf(facts.Path);
    r.DurationText = DurationTextOf(facts.InfoText);
    r.SizeText = SizeTextOf(facts.InfoText);
    r.Duration = facts.Duration;
    r.HasAudio = facts.AudioStreams > 0;
    r.HasVideo = facts.VideoStreams > 0;
    // The size is copied even if the probe gave 0 or less; only the aspect work below is guarded.
    r.SourceWidth = r.HasVideo ? facts.Width : -1;
    r.SourceHeight = r.HasVideo ? facts.Height : -1;
    if (r.HasVideo && facts.Width > 0 && facts.Height > 0) {
        // The pixel aspect is display aspect × height / width: 720x576 at 16:9 gives 1.7778 × 576
        // / 720 ≈ 1.4222. A zero, negative, NaN or infinite ratio gives 1.
        const double pixelAspect = facts.DisplayAspectRatio > 0 && std::isfinite(facts.DisplayAspectRatio)
                                       ? facts.DisplayAspectRatio * facts.Height / facts.Width
                                       : 1.0;
        // A 90 or 270 degree turn swaps width and height and inverts the aspect (1.4222 becomes ≈
        // 0.7031); 180 changes neither.
        const bool quarterTurn = facts.Rotation == 90 || facts.Rotation == 270;
        if (quarterTurn)
            std::swap(r.SourceWidth, r.SourceHeight);
        r.SourcePixelAspect = quarterTurn ? 1.0 / pixelAspect : pixelAspect;
    }
    r.ProfileName = kNoText;
    r.EstimatedSize = kNoText;
    r.State = kNoText;
    r.ProfileIndex = -1;
    r.Volume = -1;
    // The output name starts as the full source path.
    r.OutputName = r.SourceFile;
    return r;
}

}  // namespace tessaro
