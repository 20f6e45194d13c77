#include "platform/core/Random.h"

#include <atomic>
#include <chrono>
#include <random>

namespace tessaro {

namespace {

uint64_t FreshSeed()
{
    // Threads started in the same instant still get different sequences.
    static std::atomic<uint64_t> counter{0};
    uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= counter.fetch_add(0x9E3779B97F4A7C15ULL);
    try {
        std::random_device device;
        seed ^= (static_cast<uint64_t>(device()) << 32) | device();
    } catch (...) {
        // No system entropy: the clock and the counter suffice for pictures.
    }
    return seed;
}

}  // namespace

TRandomGenerator& ThreadRandom()
{
    thread_local TRandomGenerator generator(FreshSeed());
    return generator;
}

int Random(int n)
{
    return ThreadRandom().Below(n);
}

void RandSeed(uint64_t seed)
{
    ThreadRandom().Seed(seed);
}

}  // namespace tessaro
