/*
 * Replaces the global new and delete so that every allocation passes through Take and Give, which
 * add and remove the block's usable size in an atomic counter. A running peak follows the counter.
 * ResetHeldPeak marks the current amount as the base, so HeldPeakRise reports how far memory rose
 * above it afterwards.
 */
#include "rules/update/HeldBytes.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace tessaro::test {
namespace {

std::atomic<int64_t> held{0};
std::atomic<int64_t> peak{0};
std::atomic<int64_t> base{0};

void* Take(size_t size) noexcept
{
    // A zero-byte request gets one byte, so each call still returns its own block.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block) {
        // The usable size is counted, not the requested one, because Give can only learn the
        // usable size, so both sides subtract the same amount.
        const auto bytes = static_cast<int64_t>(malloc_usable_size(block));
        const int64_t now = held.fetch_add(bytes) + bytes;
        int64_t top = peak.load();
        // On failure, compare_exchange_weak reloads top, and the loop ends once the peak is
        // already at least now.
        while (now > top && !peak.compare_exchange_weak(top, now)) {
        }
    }
    return block;
}

void Give(void* block) noexcept
{
    if (!block)
        return;
    held.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
    std::free(block);
}

}  // namespace

int64_t HeldBytes() { return held.load(); }

void ResetHeldPeak()
{
    // The base and the peak are two separate stores, so an allocation made between them can go
    // uncounted in the rise.
    base = held.load();
    peak = base.load();
}

int64_t HeldPeakRise() { return peak.load() - base.load(); }

}  // namespace tessaro::test

void* operator new(size_t size)
{
    if (void* block = tessaro::test::Take(size))
        return block;
    // A failed malloc throws, as the plain new must. The nothrow forms below return null instead.
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return tessaro::test::Take(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return tessaro::test::Take(size); }
void operator delete(void* block) noexcept { tessaro::test::Give(block); }
void operator delete[](void* block) noexcept { tessaro::test::Give(block); }
void operator delete(void* block, size_t) noexcept { tessaro::test::Give(block); }
void operator delete[](void* block, size_t) noexcept { tessaro::test::Give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { tessaro::test::Give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { tessaro::test::Give(block); }
