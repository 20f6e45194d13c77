/*
 * Implements FFmpeg I/O contexts over a POSIX file descriptor. OpenUnicodeIO opens the file
 * through unicode_io::Open, which returns a heap TUnicodeFile. It then wraps that file in an
 * AVIOContext whose Read/Write/Seek callbacks take the file as opaque, and CloseUnicodeIO flushes
 * the context, closes the descriptor and frees the context. The open, read and write system calls
 * go through atomic function pointers that tests can swap at any time. RegisterUnicodeProtocol
 * must run after avformat is bound and before any OpenUnicodeIO, whose Assert checks the readiness
 * flag and the bound pointers.
 */
#include "engine/io/UnicodeIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "engine/codec/FFmpegPtr.h"
#include "engine/io/FFmpegFileName.h"
#include "platform/core/Exceptions.h"

namespace tessaro {
namespace {

// Set once by RegisterUnicodeProtocol and never cleared here, so UnicodeIOReady also rechecks the
// bound pointers, which unbinding empties.
std::atomic<bool> g_ready{false};
std::atomic<TFileWriteFunction> g_write{&::write};
std::atomic<TFileReadFunction> g_read{&::read};

// ::open is variadic, so this wrapper gives it the fixed three-argument signature that
// TFileOpenFunction needs.
int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
std::atomic<TFileOpenFunction> g_open{&SystemOpen};

// The library's own buffer size for files: a larger one reads ahead more
// than the demuxers ask for.
constexpr int IOBufferSize = 32768;

struct TUnicodeFile {
    int fd = -1;
    // The owner's wish to stop a blocking read; no callback for none.
    AVIOInterruptCB interrupt{};
};

// An open file until a context takes it.
struct TUnicodeFileCloser {
    void operator()(void* file) const { unicode_io::Close(file); }
};
using TUnicodeFilePtr = std::unique_ptr<void, TUnicodeFileCloser>;

// A replaced system call can fail without setting errno; mapping 0 to EIO keeps the failure from
// reading as success, since AVERROR(0) is 0.
int ErrnoError()
{
    return AVERROR(errno != 0 ? errno : EIO);
}

}  // namespace

void RegisterUnicodeProtocol()
{
    Assert(ff::avio_alloc_context != nullptr && ff::avio_context_free != nullptr,
           "avformat's I/O functions are not bound");
    g_ready = true;
}

TFileWriteFunction SetUnicodeIOWriteFunction(TFileWriteFunction write)
{
    return g_write.exchange(write != nullptr ? write : &::write);
}

TFileReadFunction SetUnicodeIOReadFunction(TFileReadFunction read)
{
    return g_read.exchange(read != nullptr ? read : &::read);
}

TFileOpenFunction SetUnicodeIOOpenFunction(TFileOpenFunction open)
{
    return g_open.exchange(open != nullptr ? open : &SystemOpen);
}

bool UnicodeIOReady()
{
    return g_ready && ff::avio_alloc_context != nullptr && ff::av_malloc != nullptr;
}

namespace unicode_io {

int Open(void** opaque, const std::string& url, int flags)
{
    *opaque = nullptr;
    const std::string name = FFmpegFileNameToWide(url);
    int mode = O_RDONLY;
    // The write bit decides: a read-only open must never truncate. A file is
    // written only under its own name, never through a link.
    if (flags & AVIO_FLAG_WRITE)
        mode = ((flags & AVIO_FLAG_READ) ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | O_NOFOLLOW |
               ((flags & UnicodeIOExclusive) ? O_EXCL : 0);
    // Loaded once, so the retries on EINTR all use one function even if a test swaps it meanwhile.
    const TFileOpenFunction open = g_open;
    int fd;
    do {
        // The 0666 mode applies only when creating and is reduced by the process umask.
        fd = open(name.c_str(), mode | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return ErrnoError();
    // Linux opens a folder for reading; it is no media file.
    struct stat st {};
    // When fstat fails, st stays zeroed and is not a directory, so the errno error is reported;
    // that error is taken before ::close, which could change errno.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? AVERROR(EISDIR) : ErrnoError();
        ::close(fd);
        return error;
    }
    *opaque = new TUnicodeFile{fd};
    return 0;
}

int Read(void* opaque, uint8_t* buffer, int size)
{
    auto* file = static_cast<TUnicodeFile*>(opaque);
    const TFileReadFunction read = g_read;
    ssize_t n;
    do {
        // The interrupt is checked before every attempt, including retries after EINTR, so a stop
        // request ends even a read that keeps getting interrupted.
        if (file->interrupt.callback != nullptr && file->interrupt.callback(file->interrupt.opaque))
            return AVERROR_EXIT;
        n = read(file->fd, buffer, static_cast<size_t>(size));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return ErrnoError();
    // A zero-byte read means end of file; the library expects AVERROR_EOF there, not 0.
    if (n == 0)
        return AVERROR_EOF;
    return static_cast<int>(n);
}

int Write(void* opaque, uint8_t* buffer, int size)
{
    auto* file = static_cast<TUnicodeFile*>(opaque);
    const TFileWriteFunction write = g_write;
    int done = 0;
    // Short writes are continued until all bytes are written. For example, with size 32768 and
    // writes of 20000 and then 12768 bytes, the answer is 32768. A write of 0 bytes answers EIO
    // instead of looping forever.
    while (done < size) {
        ssize_t n = write(file->fd, buffer + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ErrnoError();
        }
        if (n == 0)
            return AVERROR(EIO);
        done += static_cast<int>(n);
    }
    return done;
}

int64_t Seek(void* opaque, int64_t position, int whence)
{
    auto* file = static_cast<TUnicodeFile*>(opaque);
    // AVSEEK_SIZE asks for the file size without moving the position; lseek accepts only the
    // SEEK_* value, so the AVSEEK_FORCE bit is stripped.
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        if (::fstat(file->fd, &st) != 0)
            return ErrnoError();
        return st.st_size;
    }
    off_t result = ::lseek(file->fd, position, whence & ~AVSEEK_FORCE);
    if (result < 0)
        return ErrnoError();
    return result;
}

int Close(void* opaque)
{
    auto* file = static_cast<TUnicodeFile*>(opaque);
    if (file == nullptr)
        return 0;
    // The TUnicodeFile is freed even when close fails.
    int result = ::close(file->fd) == 0 ? 0 : ErrnoError();
    delete file;
    return result;
}

}  // namespace unicode_io

int OpenUnicodeIO(AVIOContext** pb, const std::string& url, int flags, const AVIOInterruptCB* interrupt)
{
    *pb = nullptr;
    Assert(UnicodeIOReady(), "avformat is not loaded");
    void* opened = nullptr;
    int result = unicode_io::Open(&opened, url, flags);
    if (result < 0)
        return result;
    // Until the context exists, the file and the buffer each have their own owner, so every early
    // return closes or frees them; the write callback is set only for writers.
    TUnicodeFilePtr file(opened);
    if (interrupt != nullptr)
        static_cast<TUnicodeFile*>(opened)->interrupt = *interrupt;
    // The buffer comes from av_malloc because the library may free it and replace it with a buffer
    // of its own.
    AVMemoryPtr<unsigned char> buffer(static_cast<unsigned char*>(ff::av_malloc(IOBufferSize)));
    if (!buffer)
        return AVERROR(ENOMEM);
    const bool writing = (flags & AVIO_FLAG_WRITE) != 0;
    AVIOContextPtr context(ff::avio_alloc_context(buffer.get(), IOBufferSize, writing ? 1 : 0, file.get(),
                                                  &unicode_io::Read, writing ? &unicode_io::Write : nullptr,
                                                  &unicode_io::Seek));
    if (!context)
        return AVERROR(ENOMEM);
    // The context frees the buffer from now on.
    buffer.release();
    // As the library's file protocol does: a FIFO or socket is a stream.
    struct stat st {};
    // If fstat fails, the context keeps its default seekability.
    if (::fstat(static_cast<TUnicodeFile*>(file.get())->fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        context->seekable = 0;
    // CloseUnicodeIO closes the file with the context.
    file.release();
    *pb = context.release();
    return 0;
}

bool IsUnicodeIO(const AVIOContext* pb)
{
    // Recognised by both callbacks, so only contexts built by OpenUnicodeIO match.
    return pb != nullptr && pb->read_packet == &unicode_io::Read && pb->seek == &unicode_io::Seek;
}

int CloseUnicodeIO(AVIOContext** pb)
{
    if (pb == nullptr || *pb == nullptr)
        return 0;
    AVIOContextPtr context(*pb);
    *pb = nullptr;
    int result = 0;
    // The first error wins: a flush error (say ENOSPC) is answered even when close succeeds, and
    // the file is closed either way.
    if (context->write_flag) {
        ff::avio_flush(context.get());
        if (context->error < 0)
            result = context->error;
    }
    int closed = unicode_io::Close(context->opaque);
    if (result == 0)
        result = closed;
    return result;
}

}  // namespace tessaro
