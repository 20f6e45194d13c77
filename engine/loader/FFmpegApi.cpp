/*
 * Defines the table of library function pointers and fills or empties it per library with dlsym,
 * expanding each library's X-macro list. BindLibraryExports resolves the names in list order; if
 * one fails, it empties all of that library's pointers before rethrowing, so a library is bound
 * either in full or not at all. It also defines two helpers that replace header inline functions
 * that would call the library directly.
 */
#include "engine/loader/FFmpegApi.h"

#include <dlfcn.h>

#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"

namespace tessaro::ff {

// Each name becomes a pointer of the function's exact type from its header, initialised to null.
#define TESSARO_DEFINE_EXPORT(name) decltype(&::name) name = nullptr;
TESSARO_AVCODEC_EXPORTS(TESSARO_DEFINE_EXPORT)
TESSARO_AVDEVICE_EXPORTS(TESSARO_DEFINE_EXPORT)
TESSARO_AVFILTER_EXPORTS(TESSARO_DEFINE_EXPORT)
TESSARO_AVFORMAT_EXPORTS(TESSARO_DEFINE_EXPORT)
TESSARO_AVUTIL_EXPORTS(TESSARO_DEFINE_EXPORT)
TESSARO_SWSCALE_EXPORTS(TESSARO_DEFINE_EXPORT)
TESSARO_SWRESAMPLE_EXPORTS(TESSARO_DEFINE_EXPORT)
TESSARO_LIBC_EXPORTS(TESSARO_DEFINE_EXPORT)
TESSARO_SDL2_EXPORTS(TESSARO_DEFINE_EXPORT)
#undef TESSARO_DEFINE_EXPORT

namespace {

template <typename Fn>
void BindOne(const std::string& fileName, void* handle, const char* exportName, Fn& target)
{
    // Clears any earlier error, so the message reports this lookup's failure and not a stale one.
    dlerror();
    void* address = dlsym(handle, exportName);
    // A symbol that resolves to a null address also counts as missing.
    if (address == nullptr) {
        const char* error = dlerror();
        throw Exception(Format("Load function %s@%s error: %s", exportName, fileName,
                               error ? error : "undefined symbol"));
    }
    target = reinterpret_cast<Fn>(address);
}

#define TESSARO_BIND(name) BindOne(fileName, handle, #name, name);
#define TESSARO_UNBIND(name) name = nullptr;

// An index outside the table empties nothing.
void Unbind(int index)
{
    switch (index) {
    case libAvcodec: TESSARO_AVCODEC_EXPORTS(TESSARO_UNBIND) break;
    case libAvdevice: TESSARO_AVDEVICE_EXPORTS(TESSARO_UNBIND) break;
    case libAvfilter: TESSARO_AVFILTER_EXPORTS(TESSARO_UNBIND) break;
    case libAvformat: TESSARO_AVFORMAT_EXPORTS(TESSARO_UNBIND) break;
    case libAvutil: TESSARO_AVUTIL_EXPORTS(TESSARO_UNBIND) break;
    case libSwscale: TESSARO_SWSCALE_EXPORTS(TESSARO_UNBIND) break;
    case libSwresample: TESSARO_SWRESAMPLE_EXPORTS(TESSARO_UNBIND) break;
    case libC: TESSARO_LIBC_EXPORTS(TESSARO_UNBIND) break;
    case libSDL2: TESSARO_SDL2_EXPORTS(TESSARO_UNBIND) break;
    default: break;
    }
}

}  // namespace

void BindLibraryExports(int index, const std::string& fileName, void* handle)
{
    try {
        switch (index) {
        case libAvcodec: TESSARO_AVCODEC_EXPORTS(TESSARO_BIND) break;
        case libAvdevice: TESSARO_AVDEVICE_EXPORTS(TESSARO_BIND) break;
        case libAvfilter: TESSARO_AVFILTER_EXPORTS(TESSARO_BIND) break;
        case libAvformat: TESSARO_AVFORMAT_EXPORTS(TESSARO_BIND) break;
        case libAvutil: TESSARO_AVUTIL_EXPORTS(TESSARO_BIND) break;
        case libSwscale: TESSARO_SWSCALE_EXPORTS(TESSARO_BIND) break;
        case libSwresample: TESSARO_SWRESAMPLE_EXPORTS(TESSARO_BIND) break;
        case libC: TESSARO_LIBC_EXPORTS(TESSARO_BIND) break;
        case libSDL2: TESSARO_SDL2_EXPORTS(TESSARO_BIND) break;
        default: throw EAssertionFailed(Format("library index %d out of range", index));
        }
    } catch (...) {
        Unbind(index);
        throw;
    }
}

void UnbindLibraryExports(int index) { Unbind(index); }

std::string ErrorText(int errnum)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {0};
    // Before avutil is bound, or for a code av_strerror does not know, the answer is "Error number
    // <n> occurred".
    if (ff::av_strerror == nullptr || ff::av_strerror(errnum, buffer, sizeof buffer) < 0)
        return Format("Error number %d occurred", errnum);
    return buffer;
}

// Returns the current position through a zero move from SEEK_CUR; a negative answer is an error
// code.
int64_t AvioTell(AVIOContext* s) { return ff::avio_seek(s, 0, SEEK_CUR); }

}  // namespace tessaro::ff
