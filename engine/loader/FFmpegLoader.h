// Loads the FFmpeg, C run-time and SDL2 libraries at run time from the folder
// the program names, and binds the engine's table of their functions.
// One instance per process (FFmpegLoader()); it is used on the main thread
// during start-up and takes no lock. The unit also sets up the process-wide
// floating-point environment and owns CodecLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/loader/FFmpegApi.h"
#include "platform/core/SyncObjects.h"

namespace tessaro {

using TPathFileName = std::string;

using TLibraryBindProc = void (*)(const std::string& fileName, void* handle);
using TLibraryUnbindProc = void (*)();

// Static description of one library of the table.
struct TLibraryItem {
    int Index;
    TPathFileName Name;
    int Version;  // -1: the file name has no version suffix
    TLibraryBindProc Bind;
    TLibraryUnbindProc Unbind;
};

// Load state of one library.
struct TLibraryStatus {
    int Index = 0;
    TPathFileName FileName;  // override of the table's file name; empty here
    void* Handle = nullptr;
    bool Bound = false;
};

// A set of library indexes.
class TLibrarySet {
public:
    constexpr TLibrarySet() = default;
    constexpr TLibrarySet(std::initializer_list<int> indexes)
    {
        for (int i : indexes)
            bits_ |= 1u << i;
    }
    constexpr bool Contains(int index) const { return index >= 0 && index < 32 && (bits_ >> index & 1u) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }

private:
    uint32_t bits_ = 0;
};

inline constexpr TLibrarySet ConverterLibraries{ff::libAvcodec, ff::libAvfilter, ff::libAvformat, ff::libAvutil,
                                                ff::libSwscale, ff::libSwresample, ff::libC};
inline constexpr TLibrarySet ProbeLibraries{ff::libAvcodec, ff::libAvformat, ff::libAvutil, ff::libSwscale,
                                            ff::libC};
inline constexpr TLibrarySet PlayerLibraries{ff::libAvcodec, ff::libAvfilter, ff::libAvformat, ff::libAvutil,
                                             ff::libSwscale, ff::libSwresample, ff::libC, ff::libSDL2};

// The most one allocation inside the libraries may take, set each time
// avutil is loaded. A header that asks for more lies: the largest picture the
// decoders take (MaxPicturePixels, 8192 x 8192) in 16-bit 4:4:4 with alpha is
// 512 MiB in one block, and an MPEG-4 family encoder's packet buffer for it
// about 775 MiB; the packets, indexes and extradata of real files, and the
// other encoders' buffers, are far smaller.
inline constexpr size_t MaxOneAllocation = size_t{1} << 30;

// The library table, in index order.
const TLibraryItem& LibraryItem(int index);

class TFFmpegLoader {
public:
    TFFmpegLoader();

    void SetLibraryPath(const std::string& path) { libraryPath_ = path; }
    const std::string& LibraryPath() const { return libraryPath_; }
    const std::string& LastErrMsg() const { return lastErrMsg_; }
    // Installs the logger each time avutil has been loaded.
    bool InstallLogger = true;

    std::string LibraryFileName(int index) const;
    bool Load(int index);
    bool LoadSet(TLibrarySet set);
    bool Loaded(int index) const;
    bool LoadedSet(TLibrarySet set) const;
    void Unload(int index);
    void UnloadSet(TLibrarySet set);

    const TLibraryStatus& Status(int index) const;

private:
    void AfterLoad(int index);

    TLibraryStatus status_[ff::LibraryCount];
    std::string libraryPath_;
    std::string lastErrMsg_;
};

// The process's loader.
TFFmpegLoader& FFmpegLoader();

// Held around every opening and closing of a codec context. Never destroyed,
// so threads still running at exit can take it.
extern TCriticalSection& CodecLock;

// Loads Folder/Name (RTLD_NOW) when that file exists, after making Folder one
// element of LD_LIBRARY_PATH, with Folder as the current directory meanwhile;
// otherwise Name through the system search. Answers the handle, or nullptr
// with ErrorText set to dlerror's text.
void* LoadLibraryWithPath(const std::string& folder, const std::string& name, std::string& errorText);

// Resolves ExportName; raises Exception "Load function %s@%s error: %s".
void* BindProc(const std::string& libraryFileName, void* handle, const std::string& exportName);

// LD_LIBRARY_PATH with Folder as its first element, or unchanged when an
// element already names Folder. Empty elements are dropped.
std::string LibrarySearchPathWith(const std::string& current, const std::string& folder);

}  // namespace tessaro
