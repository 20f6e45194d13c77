// A new task from what the probe found in its file: the column texts cut from
// the probe's information text and the stream facts. No Qt.
#pragma once

#include <cstdint>
#include <string>

#include "rules/tasks/TTree.h"

namespace tessaro {

// What adding a file reads from the probe.
struct TProbeFacts {
    std::string Path;
    std::string InfoText;  // lines ending in CR LF
    int64_t Duration = -1;  // microseconds
    int AudioStreams = 0;
    int VideoStreams = 0;
    int Width = -1;  // first video stream, as stored
    int Height = -1;
    int Rotation = 0;               // degrees clockwise that turn it upright
    double DisplayAspectRatio = 0;  // of the stored picture; 0 unknown (square pixels)
};

// The 8 characters after "Duration: " (hours, minutes, seconds), cut at the
// line's end ("N/A" stays "N/A"); empty when the text has no duration.
std::string DurationTextOf(const std::string& infoText);
// The 12 characters after "Duration: ", milliseconds included, cut likewise.
std::string TotalTimeTextOf(const std::string& infoText);
// The text after "File Size: " up to its line's end, upper-cased.
std::string SizeTextOf(const std::string& infoText);

// The record of a new file task: id given, "---" in the profile, estimate
// and state columns, no profile, the source's volume; the picture's size and
// pixel aspect as it is shown (turned upright).
TTree NewTaskRecord(const TProbeFacts& facts, int32_t taskId);

// The file name part of a path.
std::string FileNameOf(const std::string& path);

}  // namespace tessaro
