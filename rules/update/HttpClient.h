// Blocking HTTP GET through libcurl for the update check. Only http and
// https are spoken, redirects included; a response whose status is not 2xx
// is a failure like a broken connection. A connection must open within the
// connect time-out, and a transfer that moves under 1 byte/s for the
// low-speed time is given up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tessaro {

struct THttpLimits {
    long ConnectTimeoutS = 10;
    long LowSpeedTimeS = 30;
    std::string UserAgent = "tessaro";
};
const THttpLimits& HttpLimits();
// Tests shorten the time-outs.
void SetHttpLimits(const THttpLimits& limits);

// The response's content length, or -1 when the request fails or has none.
int64_t GetRemoteFileSize(const std::string& url);

// The body, at most its announced length, which may not pass Limit: none when
// the length or the body cannot be had, or the length is beyond the limit.
// Nothing past the announced length is read.
std::optional<std::string> DownloadToMemory(const std::string& url, size_t limit);

enum class THttpResult { hrDone, hrFailed, hrStopped };
// Hands the body over in chunks of at most 1,024 bytes; OnChunk answers false
// to stop the transfer. An exception from OnChunk stops the transfer and is
// raised again once the request is closed.
THttpResult HttpGetChunks(const std::string& url, const std::function<bool(const char* data, size_t size)>& onChunk);

}  // namespace tessaro
