/*
 * Loads the FFmpeg, C run-time and SDL2 shared libraries with dlopen and binds each one's exports
 * through per-index bind and unbind functions. For each library it records a handle and a bound
 * flag, and counts it as loaded only when both are set. Load opens, then binds, then runs the
 * after-load hooks. LoadSet loads a set in index order and rolls back what that call added. The
 * unit also sets the process's floating-point environment during its static initialization and
 * creates CodecLock.
 */
#include "engine/loader/FFmpegLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfenv>
#include <climits>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

#include "engine/io/UnicodeIO.h"
#include "engine/logger/FFLogger.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Thread.h"

namespace tessaro {
namespace {

// Each instantiation is a capture-free function that carries its index, so it fits the plain
// TLibraryBindProc pointer in the table.
template <int Index>
void BindOf(const std::string& fileName, void* handle)
{
    ff::BindLibraryExports(Index, fileName, handle);
}

template <int Index>
void UnbindOf()
{
    ff::UnbindLibraryExports(Index);
}

// LibraryItem returns g_libraries[index] directly, so each row must sit at its own ff index. For
// example, "c" with 6 gives libc.so.6, and "SDL2-2.0" with 0 gives libSDL2-2.0.so.0.
#define TESSARO_ITEM(index, name, version) {index, name, version, &BindOf<index>, &UnbindOf<index>}
const TLibraryItem g_libraries[ff::LibraryCount] = {
    TESSARO_ITEM(ff::libAvcodec, "avcodec", 59),
    TESSARO_ITEM(ff::libAvdevice, "avdevice", 59),
    TESSARO_ITEM(ff::libAvfilter, "avfilter", 8),
    TESSARO_ITEM(ff::libAvformat, "avformat", 59),
    TESSARO_ITEM(ff::libAvutil, "avutil", 57),
    TESSARO_ITEM(ff::libSwscale, "swscale", 6),
    TESSARO_ITEM(ff::libSwresample, "swresample", 4),
    TESSARO_ITEM(ff::libC, "c", 6),
    TESSARO_ITEM(ff::libSDL2, "SDL2-2.0", 0),
};
#undef TESSARO_ITEM

// An empty folder stays empty, so folder + name is then just the bare name.
std::string WithTrailingSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Strips every trailing slash but keeps a lone "/": "a//" gives "a", and "/" stays "/".
std::string WithoutTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Doubles the buffer while getcwd reports ERANGE; any other error answers an empty string.
std::string CurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// Restores the current directory when the load step ends, however it ends.
class TCurrentDirectoryScope {
public:
    // chdir is tried only when the old directory is known; if either step fails, changed_ stays
    // false and the destructor does nothing.
    explicit TCurrentDirectoryScope(const std::string& folder) : saved_(CurrentDirectory())
    {
        changed_ = !saved_.empty() && ::chdir(folder.c_str()) == 0;
    }
    ~TCurrentDirectoryScope()
    {
        if (changed_) {
            [[maybe_unused]] int ignored = ::chdir(saved_.c_str());
        }
    }
    TCurrentDirectoryScope(const TCurrentDirectoryScope&) = delete;
    TCurrentDirectoryScope& operator=(const TCurrentDirectoryScope&) = delete;

private:
    std::string saved_;
    bool changed_ = false;
};

std::string DlErrorText()
{
    const char* error = ::dlerror();
    return error ? error : "unknown error";
}

// Divisions by zero and invalid operations give infinities and NaNs instead of
// traps, in the main thread and in every thread started through TThread.
class TFloatEnvironment {
public:
    // The caller's environment is saved first, so the destructor can restore it. The x87 word is
    // set before the environment is read back, so the default handed to SetThreadDefaultFloatEnv
    // includes it.
    TFloatEnvironment()
    {
        std::fegetenv(&saved_);
        ::fedisableexcept(FE_ALL_EXCEPT);
        std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
        // x87: all exceptions masked, 64-bit precision, round to nearest.
        fpu_control_t word = 0x133F;
        _FPU_SETCW(word);
#endif
        std::fenv_t processDefault;
        std::fegetenv(&processDefault);
        SetThreadDefaultFloatEnv(processDefault);
    }
    ~TFloatEnvironment() { std::fesetenv(&saved_); }

private:
    std::fenv_t saved_;
};

// Constructed during this unit's static initialization.
const TFloatEnvironment g_floatEnvironment;

}  // namespace

TCriticalSection& CodecLock = *new TCriticalSection;

const TLibraryItem& LibraryItem(int index)
{
    Assert(index >= 0 && index < ff::LibraryCount, Format("library index %d out of range", index));
    return g_libraries[index];
}

TFFmpegLoader::TFFmpegLoader()
{
    for (int i = 0; i < ff::LibraryCount; ++i)
        status_[i].Index = i;
}

TFFmpegLoader& FFmpegLoader()
{
    // Never destroyed: libraries stay loaded until the process ends.
    static TFFmpegLoader* instance = new TFFmpegLoader;
    return *instance;
}

const TLibraryStatus& TFFmpegLoader::Status(int index) const
{
    // Called only for its range assertion.
    LibraryItem(index);
    return status_[index];
}

// A non-empty FileName override wins. Otherwise, for example, avutil with version 57 gives
// libavutil.so.57, and version -1 gives libavutil.so.
std::string TFFmpegLoader::LibraryFileName(int index) const
{
    const TLibraryItem& item = LibraryItem(index);
    if (!status_[index].FileName.empty())
        return status_[index].FileName;
    std::string name = "lib" + item.Name + ".so";
    if (item.Version >= 0)
        name += "." + std::to_string(item.Version);
    return name;
}

// Each step is skipped when its state is already set, so repeating the call redoes nothing but
// AfterLoad, which runs on every successful call.
bool TFFmpegLoader::Load(int index)
{
    const TLibraryItem& item = LibraryItem(index);
    TLibraryStatus& status = status_[index];
    const std::string fileName = LibraryFileName(index);

    if (status.Handle == nullptr) {
        std::string folder;
        // "/opt/ff/libavutil.so.57" splits into folder "/opt/ff/" and name "libavutil.so.57"; a
        // bare name takes libraryPath_ as its folder when one is set.
        auto slash = fileName.rfind('/');
        if (slash != std::string::npos)
            folder = fileName.substr(0, slash + 1);
        std::string name = fileName.substr(folder.size());
        if (folder.empty() && !libraryPath_.empty())
            folder = WithTrailingSlash(libraryPath_);
        std::string errorText;
        void* handle = LoadLibraryWithPath(folder, name, errorText);
        if (handle == nullptr) {
            // The status stays untouched on a failed open, and the previous error message is
            // replaced.
            lastErrMsg_ = Format("Load library %s error: %s", folder + name, errorText);
            return false;
        }
        status.Handle = handle;
    }

    if (!status.Bound) {
        // Bind throws when an export is not found (see BindProc); the message is kept for
        // LastErrMsg.
        try {
            item.Bind(fileName, status.Handle);
            status.Bound = true;
        } catch (const std::exception& e) {
            lastErrMsg_ = e.what();
        }
    }

    // A library that opened but did not bind is closed again, so no handle is left without its
    // bindings.
    if (!status.Bound)
        Unload(index);
    else
        AfterLoad(index);
    return status.Bound;
}

// These hooks run on every successful Load of that index, so the allocation cap and the logger are
// set again after each reload.
void TFFmpegLoader::AfterLoad(int index)
{
    if (index == ff::libAvutil)
        ff::av_max_alloc(MaxOneAllocation);
    if (index == ff::libAvutil && InstallLogger)
        FFLogger()->Install();
    if (index == ff::libAvformat)
        RegisterUnicodeProtocol();
}

// With avcodec already loaded and avformat failing, avcodec stays loaded. The failed library
// itself was already unloaded inside Load.
bool TFFmpegLoader::LoadSet(TLibrarySet set)
{
    Assert(!set.Empty(), "empty library set");
    bool loadedHere[ff::LibraryCount] = {};
    for (int i = 0; i < ff::LibraryCount; ++i) {
        if (!set.Contains(i))
            continue;
        bool before = Loaded(i);
        if (!Load(i)) {
            // Libraries loaded before this call stay: other sets share them.
            for (int j = 0; j < i; ++j) {
                if (loadedHere[j])
                    Unload(j);
            }
            return false;
        }
        loadedHere[i] = !before;
    }
    return true;
}

bool TFFmpegLoader::Loaded(int index) const
{
    const TLibraryStatus& status = Status(index);
    return status.Handle != nullptr && status.Bound;
}

bool TFFmpegLoader::LoadedSet(TLibrarySet set) const
{
    Assert(!set.Empty(), "empty library set");
    for (int i = 0; i < ff::LibraryCount; ++i) {
        if (set.Contains(i) && !Loaded(i))
            return false;
    }
    return true;
}

// Does nothing for a library that is not loaded, since each step checks its own state first.
void TFFmpegLoader::Unload(int index)
{
    const TLibraryItem& item = LibraryItem(index);
    TLibraryStatus& status = status_[index];
    if (status.Bound) {
        item.Unbind();
        status.Bound = false;
    }
    if (status.Handle != nullptr) {
        // The C run-time is the process's own: dropping the handle is enough.
        if (index != ff::libC)
            ::dlclose(status.Handle);
        status.Handle = nullptr;
    }
}

void TFFmpegLoader::UnloadSet(TLibrarySet set)
{
    Assert(!set.Empty(), "empty library set");
    for (int i = 0; i < ff::LibraryCount; ++i) {
        if (set.Contains(i))
            Unload(i);
    }
}

// Splits on ':', drops empty elements and compares without trailing slashes. For example, current
// "/usr/lib::/opt/ff/" with folder "/opt/ff/" finds a match and answers "/usr/lib:/opt/ff/". An
// empty current answers the folder as given.
std::string LibrarySearchPathWith(const std::string& current, const std::string& folder)
{
    const std::string wanted = WithoutTrailingSlash(folder);
    std::vector<std::string> elements;
    size_t start = 0;
    // Uses <= so the element after the last colon is visited too, even when it is empty.
    while (start <= current.size()) {
        size_t end = current.find(':', start);
        if (end == std::string::npos)
            end = current.size();
        std::string element = current.substr(start, end - start);
        if (!element.empty())
            elements.push_back(element);
        start = end + 1;
    }
    bool present = false;
    for (const std::string& element : elements) {
        if (WithoutTrailingSlash(element) == wanted)
            present = true;
    }
    std::string result = present ? std::string() : folder;
    for (const std::string& element : elements) {
        if (!result.empty())
            result += ':';
        result += element;
    }
    return result;
}

// Only the working directory is restored afterwards; LD_LIBRARY_PATH keeps the updated value after
// the call.
void* LoadLibraryWithPath(const std::string& folder, const std::string& name, std::string& errorText)
{
    void* handle = nullptr;
    const std::string dir = WithTrailingSlash(folder);
    if (!folder.empty() && IsRegularFile(dir + name)) {
        TCurrentDirectoryScope scope(dir);
        const char* old = std::getenv("LD_LIBRARY_PATH");
        const std::string current = old ? old : "";
        const std::string updated = LibrarySearchPathWith(current, dir);
        if (updated != current)
            ::setenv("LD_LIBRARY_PATH", updated.c_str(), 1);
        // RTLD_NOW resolves every symbol during dlopen, so an unresolved dependency fails here and
        // not at the first call.
        handle = ::dlopen((dir + name).c_str(), RTLD_NOW);
    } else {
        handle = ::dlopen(name.c_str(), RTLD_NOW);
    }
    if (handle == nullptr)
        errorText = DlErrorText();
    return handle;
}

// dlerror is cleared first, so a stale error from an earlier call is not reported. A null address
// counts as failure.
void* BindProc(const std::string& libraryFileName, void* handle, const std::string& exportName)
{
    ::dlerror();
    void* address = ::dlsym(handle, exportName.c_str());
    if (address == nullptr) {
        const char* error = ::dlerror();
        throw Exception(Format("Load function %s@%s error: %s", exportName, libraryFileName,
                               error ? error : "undefined symbol"));
    }
    return address;
}

}  // namespace tessaro
