// The table of bound library functions. Each pointer carries the name and type
// of the function it stands for (ff::avcodec_open2, ff::SDL_Init, ...) and is
// empty while its library is not bound.
#pragma once

#include <string>

#include "engine/loader/FFmpegExports.h"
#include "engine/loader/FFmpegHeaders.h"

namespace tessaro::ff {

#define TESSARO_DECLARE_EXPORT(name) extern decltype(&::name) name;
TESSARO_AVCODEC_EXPORTS(TESSARO_DECLARE_EXPORT)
TESSARO_AVDEVICE_EXPORTS(TESSARO_DECLARE_EXPORT)
TESSARO_AVFILTER_EXPORTS(TESSARO_DECLARE_EXPORT)
TESSARO_AVFORMAT_EXPORTS(TESSARO_DECLARE_EXPORT)
TESSARO_AVUTIL_EXPORTS(TESSARO_DECLARE_EXPORT)
TESSARO_SWSCALE_EXPORTS(TESSARO_DECLARE_EXPORT)
TESSARO_SWRESAMPLE_EXPORTS(TESSARO_DECLARE_EXPORT)
TESSARO_LIBC_EXPORTS(TESSARO_DECLARE_EXPORT)
TESSARO_SDL2_EXPORTS(TESSARO_DECLARE_EXPORT)
#undef TESSARO_DECLARE_EXPORT

// Library indexes of the loader's table.
enum TLibraryIndex : int {
    libAvcodec = 0,
    libAvdevice = 1,
    libAvfilter = 2,
    libAvformat = 3,
    libAvutil = 4,
    libSwscale = 5,
    libSwresample = 6,
    libC = 7,
    libSDL2 = 8,
    LibraryCount = 9
};

// Resolves every export of library Index from Handle, in list order. The first
// missing export raises Exception "Load function <name>@<file> error: <dlerror>"
// after every pointer of the library has been emptied again.
void BindLibraryExports(int index, const std::string& fileName, void* handle);
// Empties every pointer of library Index.
void UnbindLibraryExports(int index);

// Header inline helpers that call library exports, rewritten over the table.
std::string ErrorText(int errnum);  // av_err2str
int64_t AvioTell(AVIOContext* s);   // avio_tell

}  // namespace tessaro::ff
