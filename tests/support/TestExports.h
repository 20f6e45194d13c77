// Library functions that only tests and benchmarks call. The program's table
// (engine/loader/FFmpegExports.h) lists exactly what the program calls, so
// these are looked up here, on each call, in the libraries the engine's loader
// has loaded: testff::avio_open2(...) calls avio_open2 of the loaded avformat.
// Header-only: links nothing of the media libraries.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/loader/FFmpegLoader.h"

#define TESSARO_TEST_EXPORTS(X)                     \
    X(libAvcodec, avcodec_version)                  \
    X(libAvcodec, avcodec_get_name)                 \
    X(libAvformat, avformat_alloc_output_context2) \
    X(libAvformat, av_write_frame)                  \
    X(libAvformat, avio_open2)                      \
    X(libSwresample, swresample_version)            \
    X(libC, snprintf)                               \
    X(libSDL2, SDL_RenderReadPixels)                \
    X(libSDL2, SDL_WasInit)

namespace tessaro::testff {

// The export Name of library Index; raises when the library is not loaded or lacks it.
template <typename Fn>
Fn Resolve(int index, const char* name)
{
    void* handle = FFmpegLoader().Status(index).Handle;
    void* address = handle != nullptr ? ::dlsym(handle, name) : nullptr;
    if (address == nullptr)
        throw std::runtime_error(std::string("test export not available: ") + name);
    return reinterpret_cast<Fn>(address);
}

#define TESSARO_TEST_EXPORT(library, name)                                              \
    template <typename... Args>                                                         \
    auto name(Args&&... args)                                                           \
    {                                                                                   \
        return Resolve<decltype(&::name)>(ff::library, #name)(std::forward<Args>(args)...); \
    }
TESSARO_TEST_EXPORTS(TESSARO_TEST_EXPORT)
#undef TESSARO_TEST_EXPORT

}  // namespace tessaro::testff
