#include "engine/io/FormatIO.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "engine/codec/FFmpegPtr.h"
#include "engine/io/FFmpegFileName.h"
#include "engine/io/UnicodeIO.h"

namespace tessaro {
namespace {

using TIOOpen = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);
using TIOClose2 = int (*)(AVFormatContext*, AVIOContext*);

// The library's own callbacks, the same for every context.
std::atomic<TIOOpen> g_libraryOpen{nullptr};
std::atomic<TIOClose2> g_libraryClose2{nullptr};

std::atomic<int> g_networkTimeoutMs{20000};

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The engine's interrupt callback of one input: a network input's operation
// is interrupted once it has run past its deadline, any input's once its
// owner asks to stop.
struct TInputInterrupt {
    bool Network = false;
    int TimeoutMs = 0;
    std::atomic<int64_t> Deadline{0};  // 0: none
    std::atomic<bool> TimedOut{false};
    const std::atomic<bool>* Stop = nullptr;  // the owner's, which outlives the input

    void Start()
    {
        if (Network)
            Deadline = NowMs() + TimeoutMs;
    }
};

int InputInterrupted(void* opaque)
{
    auto* interrupt = static_cast<TInputInterrupt*>(opaque);
    if (interrupt->Stop != nullptr && interrupt->Stop->load())
        return 1;
    const int64_t deadline = interrupt->Deadline;
    if (deadline != 0 && NowMs() > deadline) {
        interrupt->TimedOut = true;
        return 1;
    }
    return 0;
}

TInputInterrupt* EngineInterruptOf(const AVFormatContext* s)
{
    if (s == nullptr || s->interrupt_callback.callback != &InputInterrupted)
        return nullptr;
    return static_cast<TInputInterrupt*>(s->interrupt_callback.opaque);
}

// Whether Name is an entry of the comma-separated List.
bool InList(const char* name, const char* list)
{
    const size_t length = std::strlen(name);
    for (const char* at = list; *at != '\0';) {
        const char* end = std::strchr(at, ',');
        const size_t size = end ? static_cast<size_t>(end - at) : std::strlen(at);
        if (size == length && std::strncmp(at, name, length) == 0)
            return true;
        if (end == nullptr)
            break;
        at = end + 1;
    }
    return false;
}

// The open error when the protocol Url would use is not on the context's list.
int RefusedProtocol(const AVFormatContext* s, const char* url)
{
    if (IsUnicodeUrl(url) || s->protocol_whitelist == nullptr)
        return 0;
    const char* protocol = ff::avio_find_protocol_name(url);
    if (protocol == nullptr || InList(protocol, s->protocol_whitelist))
        return 0;
    ff::av_log(const_cast<AVFormatContext*>(s), AV_LOG_ERROR, "Protocol '%s' not allowed for '%s'\n", protocol,
               url);
    return ProtocolNotAllowedError;
}

// The main file of the input that OpenInputFile opens on this thread: when the
// library opens it, its first bytes are probed before the library reads them.
struct TPendingProbe {
    const AVFormatContext* Context = nullptr;
    const std::string* Url = nullptr;
    TFormatProbe* Result = nullptr;
};
thread_local TPendingProbe* t_pendingProbe = nullptr;

class TPendingProbeScope {
public:
    explicit TPendingProbeScope(TPendingProbe* pending) { t_pendingProbe = pending; }
    ~TPendingProbeScope() { t_pendingProbe = nullptr; }
    TPendingProbeScope(const TPendingProbeScope&) = delete;
    TPendingProbeScope& operator=(const TPendingProbeScope&) = delete;
};

void ProbePendingFile(const AVFormatContext* s, AVIOContext* pb, const char* url, int flags)
{
    TPendingProbe* pending = t_pendingProbe;
    if (pending == nullptr || pending->Context != s || (flags & AVIO_FLAG_WRITE) || *pending->Url != url)
        return;
    t_pendingProbe = nullptr;
    *pending->Result = ProbeInputData(pb, FFmpegFileNameToWide(url));
}

// Names whose data the error text of a failed open would probe: a local file
// named as it is (no protocol prefix) or by its Unicode URL.
bool ProbesLocalData(const std::string& url)
{
    if (IsUnicodeUrl(url))
        return true;
    return PassThroughPrefix(url).empty() && url.rfind("file:", 0) != 0;
}

// The file a name of the library's file protocol writes to: the name itself,
// or what follows "file:". Empty for every other protocol.
std::string LocalFileOf(const char* url)
{
    const char* protocol = ff::avio_find_protocol_name(url);
    if (protocol == nullptr || std::strcmp(protocol, "file") != 0)
        return {};
    const std::string name = url;
    return name.rfind("file:", 0) == 0 ? name.substr(5) : name;
}

int EngineIOOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int requested, AVDictionary** options)
{
    int flags = requested & ~UnicodeIOExclusive;
    if (url != nullptr && IsUnicodeUrl(url))
        return OpenUnicodeIO(pb, url, requested, &s->interrupt_callback);
    if (url != nullptr) {
        if (int refused = RefusedProtocol(s, url))
            return refused;
        // Local files are written through the engine's own I/O, which never
        // follows a link at the name: the library's file protocol would write
        // wherever the link points.
        if (flags & AVIO_FLAG_WRITE) {
            const std::string file = LocalFileOf(url);
            if (!file.empty())
                return OpenUnicodeIO(pb, file, requested);
        }
    }
    TIOOpen open = g_libraryOpen;
    if (open == nullptr)
        return AVERROR(ENOSYS);
    int result = open(s, pb, url, flags, options);
    if (result >= 0 && url != nullptr)
        ProbePendingFile(s, *pb, url, flags);
    return result;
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

const char* InputProtocolWhitelist(const std::string& fileName)
{
    const std::string prefix = PassThroughPrefix(fileName);
    if (prefix.empty() || prefix == "unicode" || prefix == "stream")
        return LocalProtocolWhitelist;
    if (prefix == "pipe")
        return "pipe";
    return NetworkProtocolWhitelist;
}

int NetworkIOTimeoutMs() { return g_networkTimeoutMs; }

void SetNetworkIOTimeoutMs(int milliseconds) { g_networkTimeoutMs = milliseconds; }

void StartInputOperation(AVFormatContext* s)
{
    if (TInputInterrupt* interrupt = EngineInterruptOf(s))
        interrupt->Start();
}

TFormatProbe ProbeInputData(AVIOContext* pb, const std::string& path)
{
    if (ff::av_probe_input_buffer2 == nullptr)
        return TFormatProbe::None;
    const AVInputFormat* format = nullptr;
    int score = ff::av_probe_input_buffer2(pb, &format, path.c_str(), nullptr, 0, 0);
    return score > AVPROBE_SCORE_RETRY && format != nullptr ? TFormatProbe::Recognised : TFormatProbe::Unknown;
}

int OpenInputFile(AVFormatContext** ps, const std::string& fileName, const AVInputFormat* format,
                  AVDictionary** options, TFormatProbe* probe, const std::atomic<bool>* stop)
{
    if (probe != nullptr)
        *probe = TFormatProbe::None;
    // Until the open takes them these are the engine's to free; afterwards
    // CloseInputFile frees them.
    std::unique_ptr<TInputInterrupt> interrupt;
    TUnicodeIOPtr ownIO;
    AVFormatContextPtr context(*ps != nullptr ? *ps : ff::avformat_alloc_context());
    *ps = nullptr;
    if (!context)
        return AVERROR(ENOMEM);
    if (context->interrupt_callback.callback == nullptr) {
        interrupt = std::make_unique<TInputInterrupt>();
        interrupt->Network = std::strcmp(InputProtocolWhitelist(fileName), NetworkProtocolWhitelist) == 0;
        interrupt->TimeoutMs = g_networkTimeoutMs;
        interrupt->Stop = stop;
        context->interrupt_callback.callback = &InputInterrupted;
        context->interrupt_callback.opaque = interrupt.get();
    }
    int result = SetEngineFileIO(context.get());
    if (result >= 0)
        result = ff::av_opt_set(context.get(), "protocol_whitelist", InputProtocolWhitelist(fileName), 0);
    if (result >= 0) {
        if (int refused = RefusedProtocol(context.get(), fileName.c_str()))
            result = refused;
    }
    if (result >= 0 && IsUnicodeUrl(fileName)) {
        // Custom I/O goes in before the open; the library then leaves it to us.
        AVIOContext* pb = nullptr;
        result = OpenUnicodeIO(&pb, fileName, AVIO_FLAG_READ, &context->interrupt_callback);
        ownIO.reset(pb);
        if (result >= 0) {
            context->pb = pb;
            context->flags |= AVFMT_FLAG_CUSTOM_IO;
        }
    }
    if (result < 0)
        return result;

    // The library probes what it opens; the error text of a failed open needs
    // the same look at the data, taken here while the bytes are in the buffer.
    const bool probing = probe != nullptr && format == nullptr && ProbesLocalData(fileName);
    if (probing && ownIO)
        *probe = ProbeInputData(ownIO.get(), FFmpegFileNameToWide(fileName));
    TPendingProbe pending{context.get(), &fileName, probe};
    TPendingProbeScope scope(probing && !ownIO ? &pending : nullptr);
    if (interrupt != nullptr)
        interrupt->Start();
    // The library frees the context when the open fails.
    AVFormatContext* opened = context.release();
    result = ff::avformat_open_input(&opened, fileName.c_str(), format, options);
    if (result < 0) {
        if (interrupt != nullptr && interrupt->TimedOut)
            result = AVERROR(ETIMEDOUT);
        return result;
    }
    if (interrupt != nullptr) {
        // Each later operation starts its own clock (StartInputOperation).
        interrupt->Deadline = 0;
    }
    interrupt.release();
    ownIO.release();
    *ps = opened;
    return result;
}

void CloseInputFile(AVFormatContext** ps)
{
    if (ps == nullptr || *ps == nullptr)
        return;
    AVIOContext* ownIO = nullptr;
    if (((*ps)->flags & AVFMT_FLAG_CUSTOM_IO) && IsUnicodeIO((*ps)->pb))
        ownIO = (*ps)->pb;
    TInputInterrupt* interrupt = EngineInterruptOf(*ps);
    if (interrupt != nullptr)
        interrupt->Deadline = 0;  // closing never times out
    ff::avformat_close_input(ps);
    CloseUnicodeIO(&ownIO);
    delete interrupt;
}

int OpenOutputFile(AVFormatContext* s, const std::string& fileName, AVDictionary** options, bool exclusive)
{
    int result = SetEngineFileIO(s);
    if (result < 0)
        return result;
    if (s->oformat != nullptr && (s->oformat->flags & AVFMT_NOFILE))
        return 0;
    // Only the engine's own I/O knows the exclusive bit; the library never sees it.
    const int flags = AVIO_FLAG_WRITE | (exclusive ? UnicodeIOExclusive : 0);
    return EngineIOOpen(s, &s->pb, fileName.c_str(), flags, options);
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
