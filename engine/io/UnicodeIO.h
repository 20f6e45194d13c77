// The engine's own FFmpeg I/O for "unicode:utf8:" names: an AVIOContext over a
// file descriptor. Each open file has its own context; FFmpeg serialises the
// calls on one context, so the callbacks take no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

// Called by the loader each time avformat has been bound. Protocols can no
// longer be registered from outside the library: this readies the engine's
// own I/O contexts that stand in for the "unicode" protocol.
void RegisterUnicodeProtocol();
// Whether avformat's I/O functions are bound.
bool UnicodeIOReady();

// With AVIO_FLAG_WRITE: the file must not exist yet (O_EXCL). Outside the
// library's AVIO_FLAG_* bits; the engine's own I/O alone takes it.
inline constexpr int UnicodeIOExclusive = 0x10000000;

// Opens the file that Url names ("unicode:utf8:<name>" or a plain name) with
// the AVIO_FLAG_* Flags: read only unless AVIO_FLAG_WRITE is set; writing
// creates or empties the file, and fails (ELOOP) when the name is a link. On success *Pb is the new context and the
// result 0; otherwise AVERROR(errno) and *Pb is nullptr.
// The library checks no interrupt callback on I/O of the caller's own: each
// read checks Interrupt (a copy; its opaque must outlive the context) and
// answers AVERROR_EXIT once it asks to stop, as the library's file protocol does.
int OpenUnicodeIO(AVIOContext** pb, const std::string& url, int flags,
                  const AVIOInterruptCB* interrupt = nullptr);
// Flushes and closes a context made by OpenUnicodeIO; *Pb becomes nullptr.
// Answers 0 or the first write or close error.
int CloseUnicodeIO(AVIOContext** pb);
// Whether Pb was made by OpenUnicodeIO.
bool IsUnicodeIO(const AVIOContext* pb);

struct TUnicodeIOCloser {
    void operator()(AVIOContext* pb) const { CloseUnicodeIO(&pb); }
};
using TUnicodeIOPtr = std::unique_ptr<AVIOContext, TUnicodeIOCloser>;

// The system call that writes the files; tests put one in that fails the way
// a full disk does. Answers the one it replaces.
using TFileWriteFunction = ssize_t (*)(int fd, const void* buffer, size_t size);
TFileWriteFunction SetUnicodeIOWriteFunction(TFileWriteFunction write);
// Likewise the reads (a slow network share) and the opens (a volume that
// ignores case); null puts back the system call.
using TFileReadFunction = ssize_t (*)(int fd, void* buffer, size_t size);
TFileReadFunction SetUnicodeIOReadFunction(TFileReadFunction read);
using TFileOpenFunction = int (*)(const char* path, int flags, mode_t mode);
TFileOpenFunction SetUnicodeIOOpenFunction(TFileOpenFunction open);

// The callbacks of those contexts, for their own tests. Opaque is the file.
namespace unicode_io {
int Open(void** opaque, const std::string& url, int flags);
int Read(void* opaque, uint8_t* buffer, int size);
int Write(void* opaque, uint8_t* buffer, int size);
int64_t Seek(void* opaque, int64_t position, int whence);
int Close(void* opaque);
}  // namespace unicode_io

}  // namespace tessaro
