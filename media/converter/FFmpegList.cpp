/*
 * Holds conversion tasks as owned raw pointers in insertion order, freeing each on Delete, Clear
 * or destruction. Indexed access is bounds-checked through CheckIndex, and the bulk methods
 * forward one call to every listed task in list order.
 */
#include "media/converter/FFmpegList.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"

namespace tessaro {

int TFFmpegList::Add(std::unique_ptr<TFFmpeg> task)
{
    items_.push_back(task.release());
    // Index of the just-appended task, so the first task added to an empty list gets 0.
    return Count() - 1;
}

void TFFmpegList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", index));
}

void TFFmpegList::Delete(int index)
{
    CheckIndex(index);
    // Freed while still listed: a job that ends while it is stopped can still find itself.
    delete items_[index];
    items_.erase(items_.begin() + index);
}

void TFFmpegList::Clear()
{
    while (!items_.empty()) {
        delete items_.back();
        items_.pop_back();
    }
}

TFFmpeg* TFFmpegList::Items(int index) const
{
    CheckIndex(index);
    return items_[index];
}

int TFFmpegList::IndexOf(const TCustomFFmpeg* task) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[i] == task)
            return i;
    // A task that is not in the list gives -1.
    return -1;
}

void TFFmpegList::PauseAll()
{
    for (TFFmpeg* task : items_)
        task->Pause();
}

void TFFmpegList::ResumeAll()
{
    for (TFFmpeg* task : items_)
        task->Resume();
}

void TFFmpegList::TerminateAll(bool wait)
{
    for (TFFmpeg* task : items_)
        task->Terminate(wait);
}

void SetTaskPreviewFlag(TCustomFFmpeg& task, uint8_t bit, bool value)
{
    std::lock_guard lock(PreviewLock());
    uint8_t flags = task.PreviewFlags;
    // Read-modify-write under the lock, so two concurrent updates of different bits keep both;
    // e.g. flags 0b01 with bit 0b10 set gives 0b11, and flags 0b01 with bit 0b01 cleared gives
    // 0b00.
    task.SetPreviewFlags(value ? static_cast<uint8_t>(flags | bit) : static_cast<uint8_t>(flags & ~bit));
}

void TFFmpegList::SetPreviewAll(bool value)
{
    for (TFFmpeg* task : items_)
        SetTaskPreviewFlag(*task, PreviewWindowFlag, value);
}

void TFFmpegList::SetPreviewBitmapAll(bool value)
{
    for (TFFmpeg* task : items_)
        SetTaskPreviewFlag(*task, PreviewBitmapFlag, value);
}

}  // namespace tessaro
