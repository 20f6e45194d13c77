// TFFmpegList: the component's owning list of tasks, in insertion order.
// Changed only on the owner's thread while no batch runs; task threads only
// look tasks up (IndexOf) while it stays unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/converter/FFmpeg.h"

namespace tessaro {

class TFFmpegList {
public:
    TFFmpegList() = default;
    ~TFFmpegList() { Clear(); }
    TFFmpegList(const TFFmpegList&) = delete;
    TFFmpegList& operator=(const TFFmpegList&) = delete;

    // Takes ownership; answers the new index.
    int Add(std::unique_ptr<TFFmpeg> task);
    // Frees task I; later indexes move down by one. Raises EListError for a bad index.
    void Delete(int index);
    void Clear();
    TFFmpeg* Items(int index) const;
    int IndexOf(const TCustomFFmpeg* task) const;
    int Count() const { return static_cast<int>(items_.size()); }

    void PauseAll();
    void ResumeAll();
    void TerminateAll(bool wait);
    void SetPreviewAll(bool value);
    void SetPreviewBitmapAll(bool value);

private:
    void CheckIndex(int index) const;
    std::vector<TFFmpeg*> items_;  // owned
};

// Sets or clears one preview flag bit of a task under the preview lock.
void SetTaskPreviewFlag(TCustomFFmpeg& task, uint8_t bit, bool value);

}  // namespace tessaro
