#include "engine/io/FormatIO.h"

#include <atomic>

#include "engine/io/FFmpegFileName.h"
#include "engine/io/UnicodeIO.h"

namespace tessaro {
namespace {

using TIOOpen = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);
using TIOClose2 = int (*)(AVFormatContext*, AVIOContext*);

// The library's own callbacks, the same for every context.
std::atomic<TIOOpen> g_libraryOpen{nullptr};
std::atomic<TIOClose2> g_libraryClose2{nullptr};

int EngineIOOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options)
{
    if (url != nullptr && IsUnicodeUrl(url))
        return OpenUnicodeIO(pb, url, flags);
    TIOOpen open = g_libraryOpen;
    if (open == nullptr)
        return AVERROR(ENOSYS);
    return open(s, pb, url, flags, options);
}

int EngineIOClose2(AVFormatContext* s, AVIOContext* pb)
{
    if (IsUnicodeIO(pb))
        return CloseUnicodeIO(&pb);
    TIOClose2 close = g_libraryClose2;
    if (close != nullptr)
        return close(s, pb);
    return ff::avio_closep(&pb);
}

}  // namespace

int SetEngineFileIO(AVFormatContext* s)
{
    if (s->io_open != nullptr && s->io_open != &EngineIOOpen)
        g_libraryOpen = s->io_open;
    if (s->io_close2 != nullptr && s->io_close2 != &EngineIOClose2)
        g_libraryClose2 = s->io_close2;
    s->io_open = &EngineIOOpen;
    s->io_close2 = &EngineIOClose2;
    return ff::av_opt_set(s, "protocol_whitelist", EngineProtocolWhitelist, 0);
}

int OpenInputFile(AVFormatContext** ps, const std::string& fileName, const AVInputFormat* format,
                  AVDictionary** options)
{
    if (*ps == nullptr) {
        *ps = ff::avformat_alloc_context();
        if (*ps == nullptr)
            return AVERROR(ENOMEM);
    }
    int result = SetEngineFileIO(*ps);
    AVIOContext* ownIO = nullptr;
    if (result >= 0 && IsUnicodeUrl(fileName)) {
        // Custom I/O goes in before the open; the library then leaves it to us.
        result = OpenUnicodeIO(&ownIO, fileName, AVIO_FLAG_READ);
        if (result >= 0) {
            (*ps)->pb = ownIO;
            (*ps)->flags |= AVFMT_FLAG_CUSTOM_IO;
        }
    }
    if (result < 0) {
        ff::avformat_free_context(*ps);
        *ps = nullptr;
        return result;
    }
    result = ff::avformat_open_input(ps, fileName.c_str(), format, options);
    if (result < 0)
        CloseUnicodeIO(&ownIO);  // the library freed the context, not our I/O
    return result;
}

void CloseInputFile(AVFormatContext** ps)
{
    if (ps == nullptr || *ps == nullptr)
        return;
    AVIOContext* ownIO = nullptr;
    if (((*ps)->flags & AVFMT_FLAG_CUSTOM_IO) && IsUnicodeIO((*ps)->pb))
        ownIO = (*ps)->pb;
    ff::avformat_close_input(ps);
    CloseUnicodeIO(&ownIO);
}

int OpenOutputFile(AVFormatContext* s, const std::string& fileName, AVDictionary** options)
{
    int result = SetEngineFileIO(s);
    if (result < 0)
        return result;
    if (s->oformat != nullptr && (s->oformat->flags & AVFMT_NOFILE))
        return 0;
    return EngineIOOpen(s, &s->pb, fileName.c_str(), AVIO_FLAG_WRITE, options);
}

int CloseOutputFile(AVFormatContext* s)
{
    if (s == nullptr || s->pb == nullptr)
        return 0;
    if (s->oformat != nullptr && (s->oformat->flags & AVFMT_NOFILE))
        return 0;
    if (IsUnicodeIO(s->pb))
        return CloseUnicodeIO(&s->pb);
    return ff::avio_closep(&s->pb);
}

}  // namespace tessaro
