// The job's side of the preview window: created on the first frame while the
// window flag is set, freed when the flag is cleared or the user closed it.
#include <mutex>

#include "engine/transcode/CustomFFmpeg.h"

namespace tessaro {
namespace {

std::mutex g_factoryMutex;
TPreviewWindowFactory g_factory;  // guarded by g_factoryMutex

TPreviewWindowFactory CurrentFactory()
{
    std::lock_guard lock(g_factoryMutex);
    return g_factory;
}

}  // namespace

void TCustomFFmpeg::SetPreviewWindowFactory(TPreviewWindowFactory factory)
{
    std::lock_guard lock(g_factoryMutex);
    g_factory = std::move(factory);
}

bool TCustomFFmpeg::ShowPreviewFrame(const TBitmap& bitmap, int frameNumber, int64_t pts)
{
    // The lock covers only the flag and the pointer; the window is freed and
    // drawn outside it, because both wait for the main thread.
    std::unique_ptr<TPreviewer> retired;
    TPreviewer* previewer = nullptr;
    {
        std::lock_guard lock(PreviewLock());
        if ((PreviewFlags & PreviewWindowFlag) == 0) {
            retired = std::move(Previewer);
        } else {
            if (!Previewer)
                Previewer = std::make_unique<TPreviewer>(CurrentFactory());
            previewer = Previewer.get();
        }
    }
    if (previewer == nullptr)
        return false;
    if (previewer->Update(bitmap, frameNumber, pts))
        return true;
    {
        std::lock_guard lock(PreviewLock());
        PreviewFlags &= static_cast<uint8_t>(~PreviewWindowFlag);
        retired = std::move(Previewer);
    }
    return false;
}

}  // namespace tessaro
