/*
 * Loads video-hook plug-ins from absolute paths and keeps the hooks as a singly linked chain that
 * runs in the order added. AddVideoHook checks the path and gets a handle from LoadPlugin, which
 * caches handles per exact path under one mutex so each file is opened once. It then resolves the
 * entry points, lets Configure build the hook's context and appends the hook at the tail.
 * ReleaseVideoHooks empties the chain, calling Release on each context first; nothing here closes
 * a library handle.
 */
#include "engine/transcode/VideoHooks.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <mutex>
#include <new>

#include "engine/loader/FFmpegApi.h"
#include "engine/loader/FFmpegLoader.h"

namespace tessaro {
namespace {

struct TPluginCache {
    std::mutex mutex;
    // Exact paths: two spellings of a path are two entries, as the file system sees them.
    std::vector<std::pair<std::string, void*>> modules;
};

TPluginCache& Cache()
{
    static TPluginCache* cache = new TPluginCache;  // plug-ins stay loaded until the process ends
    return *cache;
}

template <typename... Args>
void LogError(const char* format, Args... args)
{
    // av_log is a loaded function pointer; while it is null the message is dropped.
    if (ff::av_log)
        ff::av_log(nullptr, AV_LOG_ERROR, format, args...);
}

void* LoadPlugin(const std::string& path)
{
    TPluginCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    // The lock is held across the load too, so two threads adding one path share one handle.
    for (auto& [cached, handle] : cache.modules)
        if (cached == path)
            return handle;
    // The loader falls back to the system search for a missing file; a plug-in never does.
    if (access(path.c_str(), R_OK) != 0) {
        LogError("%s: %s\n", path.c_str(), std::strerror(errno));
        return nullptr;
    }
    // With an absolute path rfind finds at least the leading slash: "/opt/h/blur.so" gives folder
    // "/opt/h/" and name "blur.so".
    size_t slash = path.rfind('/');
    std::string folder = path.substr(0, slash + 1);
    std::string name = path.substr(slash + 1);
    std::string error;
    void* handle = LoadLibraryWithPath(folder, name, error);
    if (handle == nullptr) {
        LogError("%s\n", error.c_str());
        return nullptr;
    }
    // Only successful loads are cached, so a failed path is tried again on the next call.
    cache.modules.emplace_back(path, handle);
    return handle;
}

}  // namespace

int AddVideoHook(TVideoHook*& chain, int argc, char* argv[])
{
    if (argc <= 0 || argv == nullptr || argv[0] == nullptr)
        return -2;
    std::string path = argv[0];
    // A relative name would be searched for in places the user did not name.
    if (path.empty() || path[0] != '/') {
        LogError("Video hook %s: the plug-in must be given by its absolute path\n", argv[0]);
        return -1;
    }
    void* handle = LoadPlugin(path);
    if (handle == nullptr)
        return -1;
    auto* hook = new (std::nothrow) TVideoHook;
    if (hook == nullptr)
        return -12;
    // Only Process is required; Configure and Release may be absent.
    hook->Configure = reinterpret_cast<TVideoHookConfigure>(dlsym(handle, "Configure"));
    hook->Process = reinterpret_cast<TVideoHookProcess>(dlsym(handle, "Process"));
    hook->Release = reinterpret_cast<TVideoHookRelease>(dlsym(handle, "Release"));
    if (hook->Process == nullptr) {
        LogError("Failed to find Process entrypoint in %s\n", argv[0]);
        delete hook;
        return -2;
    }
    // A plug-in without Configure is accepted only when argv holds nothing beyond the path,
    // leaving Context null.
    if (hook->Configure == nullptr && argc > 1) {
        LogError("Failed to find Configure entrypoint in %s\n", argv[0]);
        delete hook;
        return -2;
    }
    if (hook->Configure != nullptr && hook->Configure(&hook->Context, argc, argv) != 0) {
        LogError("Failed to Configure %s\n", argv[0]);
        delete hook;
        return -22;
    }
    // Walking a pointer to the link makes an empty chain and a long one append the same way.
    TVideoHook** tail = &chain;
    while (*tail)
        tail = &(*tail)->Next;
    *tail = hook;
    return 0;
}

void ProcessVideoHooks(TVideoHook* chain, TVideoHookPicture* picture, int pixelFormat, int width, int height,
                       int64_t pts)
{
    for (TVideoHook* hook = chain; hook; hook = hook->Next)
        hook->Process(hook->Context, picture, pixelFormat, width, height, pts);
}

void ReleaseVideoHooks(TVideoHook*& chain)
{
    TVideoHook* hook = chain;
    // The caller's head is cleared first, so it never points at freed nodes.
    chain = nullptr;
    while (hook) {
        TVideoHook* next = hook->Next;
        if (hook->Release)
            hook->Release(hook->Context);
        delete hook;
        hook = next;
    }
}

int VideoHookCount(const TVideoHook* chain)
{
    int count = 0;
    for (; chain; chain = chain->Next)
        ++count;
    return count;
}

int LoadedVideoHookLibraries()
{
    // Counts files, not hooks: one path added twice gives two hooks but one library.
    std::lock_guard lock(Cache().mutex);
    return static_cast<int>(Cache().modules.size());
}

}  // namespace tessaro
