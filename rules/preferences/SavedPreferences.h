// The preferences as they were when the dialog was last activated; Cancel
// puts them back. The snapshot counter is not part of it.
#pragma once

#include <string>

namespace tessaro {

struct tsave {
    int AfterDone = 0;
    int ThreadMode = 3;
    std::string Snapshot;
    int SnapshotFormat = 0;
    std::string SoundFile;
    bool Sound = true;
    bool ClipMode = true;  // "Accuracy"
    bool Update = true;
    int Autoupdate = 1;
};

extern tsave SavedPreferences;

}  // namespace tessaro
