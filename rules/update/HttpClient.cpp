/*
 * Blocking GETs over libcurl's easy interface. Every request comes from NewRequest, which sets up
 * libcurl once and applies the shared limits. GetRemoteFileSize stops after the headers of a 2xx
 * answer and reads the content length. HttpGetChunks streams the body through a callback that
 * rejects non-2xx answers and carries exceptions across the C boundary. DownloadToMemory asks for
 * the size first, then streams at most that many bytes.
 */
#include "rules/update/HttpClient.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

namespace tessaro {
namespace {

THttpLimits& Limits()
{
    // Built on first use; request setup reads whatever SetHttpLimits last stored.
    static THttpLimits limits;
    return limits;
}

struct TEasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using TEasy = std::unique_ptr<CURL, TEasyDeleter>;

TEasy NewRequest(const std::string& url)
{
    static std::once_flag once;
    // Global setup runs once per process, whichever thread asks first.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    TEasy curl(curl_easy_init());
    // A null handle goes back as is; callers turn it into failure.
    if (!curl)
        return curl;
    const THttpLimits& limits = Limits();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, limits.UserAgent.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure request is never redirected to plain http.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, url.rfind("https:", 0) == 0 ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.ConnectTimeoutS);
    // Together with the next option, a transfer under 1 byte/s for LowSpeedTimeS seconds is
    // aborted.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.LowSpeedTimeS);
    // Keeps libcurl from using signals, for example for its time-outs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Caps each chunk handed to the write callback at 1,024 bytes.
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 1024L);
    return curl;
}

bool StatusIs2xx(CURL* curl)
{
    long status = 0;
    // The status stays 0 until a response line has arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status <= 299;
}

struct TChunkSink {
    CURL* Curl;
    const std::function<bool(const char*, size_t)>* OnChunk;
    bool Stopped = false;
    std::exception_ptr Error;  // raised again after the transfer
};

// Called from libcurl's C code: nothing may be thrown through it.
size_t WriteChunk(char* data, size_t size, size_t count, void* user) noexcept
{
    auto* sink = static_cast<TChunkSink*>(user);
    const size_t bytes = size * count;
    // Checked per chunk, so a non-2xx answer's body ends the transfer at its first chunk.
    if (!StatusIs2xx(sink->Curl))
        return CURL_WRITEFUNC_ERROR;
    try {
        if (!(*sink->OnChunk)(data, bytes)) {
            sink->Stopped = true;
            return CURL_WRITEFUNC_ERROR;
        }
    } catch (...) {
        // The exception is kept and rethrown by HttpGetChunks after curl_easy_perform returns.
        sink->Error = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
}

struct THeaderWatch {
    CURL* Curl;
    bool Cut = false;
};

// The length is known once the headers of a 2xx answer are in: the body is
// never waited for.
size_t StopAfterHeaders(char* data, size_t size, size_t count, void* user)
{
    auto* watch = static_cast<THeaderWatch*>(user);
    const size_t bytes = size * count;
    // A header line of CRLF or LF alone ends a header block; a non-2xx block, such as a
    // redirect's, lets the request go on.
    const bool end = (bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n');
    if (end && StatusIs2xx(watch->Curl)) {
        watch->Cut = true;
        // Returning fewer bytes than given makes libcurl abort with CURLE_WRITE_ERROR, which the
        // caller accepts when Cut is set.
        return 0;
    }
    return bytes;
}

// Any body bytes that arrive are consumed and discarded.
size_t DropBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

const THttpLimits& HttpLimits() { return Limits(); }

void SetHttpLimits(const THttpLimits& limits) { Limits() = limits; }

int64_t GetRemoteFileSize(const std::string& url)
{
    TEasy curl = NewRequest(url);
    if (!curl)
        return -1;
    THeaderWatch watch{curl.get()};
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, StopAfterHeaders);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &watch);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, DropBody);
    const CURLcode code = curl_easy_perform(curl.get());
    // A write error counts as success only when the header cut caused it.
    if ((code != CURLE_OK && !(watch.Cut && code == CURLE_WRITE_ERROR)) || !StatusIs2xx(curl.get()))
        return -1;
    curl_off_t length = -1;
    // libcurl reports -1 when the answer carried no content length.
    if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return -1;
    return length < 0 ? -1 : static_cast<int64_t>(length);
}

std::optional<std::string> DownloadToMemory(const std::string& url, size_t limit)
{
    const int64_t size = GetRemoteFileSize(url);
    // A size of 0 passes and yields an empty body.
    if (size < 0 || static_cast<uint64_t>(size) > limit)
        return std::nullopt;
    std::string body;
    bool full = false;
    const std::function<bool(const char*, size_t)> keep = [&](const char* data, size_t bytes) {
        // With an announced 1,000 bytes and a first chunk of 1,024, room is 1,000: 1,000 bytes are
        // kept, full turns true and the transfer stops.
        const size_t room = static_cast<size_t>(size) - body.size();
        body.append(data, bytes < room ? bytes : room);
        // A longer answer gives its announced bytes; the rest is not read.
        full = bytes > room;
        return !full;
    };
    const THttpResult result = HttpGetChunks(url, keep);
    // A stop is a success only when keep asked for it after filling the announced size.
    if (result != THttpResult::hrDone && !(result == THttpResult::hrStopped && full))
        return std::nullopt;
    return body;
}

THttpResult HttpGetChunks(const std::string& url, const std::function<bool(const char* data, size_t size)>& onChunk)
{
    TEasy curl = NewRequest(url);
    if (!curl)
        return THttpResult::hrFailed;
    TChunkSink sink{curl.get(), &onChunk};
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteChunk);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(curl.get());
    if (sink.Error) {
        // The handle is closed before the exception leaves.
        curl.reset();
        std::rethrow_exception(sink.Error);
    }
    // Checked before the code, since a stop also makes libcurl return CURLE_WRITE_ERROR.
    if (sink.Stopped)
        return THttpResult::hrStopped;
    if (code != CURLE_OK || !StatusIs2xx(curl.get()))
        return THttpResult::hrFailed;
    return THttpResult::hrDone;
}

}  // namespace tessaro
