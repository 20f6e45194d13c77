#include "engine/io/UnicodeIO.h"

#include <atomic>

#include "engine/loader/FFmpegApi.h"
#include "platform/core/Exceptions.h"

namespace tessaro {
namespace {
std::atomic<bool> g_ready{false};
}

void PrepareUnicodeIO()
{
    Assert(ff::avio_alloc_context != nullptr && ff::avio_context_free != nullptr,
           "avformat's I/O functions are not bound");
    g_ready = true;
}

bool UnicodeIOReady()
{
    return g_ready && ff::avio_alloc_context != nullptr;
}

}  // namespace tessaro
