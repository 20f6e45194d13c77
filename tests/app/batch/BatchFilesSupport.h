// Helpers of the batch tests that look at the files a batch leaves: the
// length of an output, the files of a folder, the window at "Finish".
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "forms/Form_Convert.h"
#include "media/probe/AVProbe.h"
#include "support/TestMedia.h"

namespace tessaro::test {

// The length of a media file in seconds; -1 when it does not open.
inline double SecondsOf(const std::string& path)
{
    TAVProbe probe;
    if (!probe.LoadAVLib(LibAVPath()) || !probe.LoadFile(path))
        return -1;
    TFileStreamInfo info;
    probe.GetFileStreamInfo(info);
    return info.Duration / 1e6;
}

// The names of the entries of Folder.
inline std::set<std::string> EntriesOf(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

inline bool AtFinish(const TForm_Convert& w) { return w.Button_SP->text() == "Finish"; }

}  // namespace tessaro::test
