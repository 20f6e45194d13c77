// Video-hook plug-ins: shared objects exporting "Configure", "Process" and
// "Release" that a job runs on every decoded picture, in the order added.
// Hooks are added while options are applied (the building thread), run and
// released on the job's thread. Plug-ins are loaded once per process from
// absolute paths and never unloaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/codec/PictureConverter.h"

namespace tessaro {

// The picture a hook works on in place: four planes and their line sizes.
using TVideoHookPicture = TPicture;

extern "C" {
using TVideoHookConfigure = int (*)(void** context, int argc, char* argv[]);
using TVideoHookProcess = void (*)(void* context, TVideoHookPicture* picture, int pixelFormat,
                                   int width, int height, int64_t pts);
using TVideoHookRelease = void (*)(void* context);
}

struct TVideoHook {
    TVideoHook* Next = nullptr;
    TVideoHookConfigure Configure = nullptr;
    TVideoHookProcess Process = nullptr;
    TVideoHookRelease Release = nullptr;
    void* Context = nullptr;
};

// Most arguments one "vhook" value may carry (plug-in path included).
constexpr int MaxVideoHookArgs = 64;

// 0, or -2 (no arguments, no entry point), -1 (load failed, not an absolute
// path), -12 (no memory), -22 (Configure failed).
int AddVideoHook(TVideoHook*& chain, int argc, char* argv[]);
void ProcessVideoHooks(TVideoHook* chain, TVideoHookPicture* picture, int pixelFormat, int width,
                       int height, int64_t pts);
void ReleaseVideoHooks(TVideoHook*& chain);
int VideoHookCount(const TVideoHook* chain);

// Number of plug-in files loaded so far by this process.
int LoadedVideoHookLibraries();

}  // namespace tessaro
