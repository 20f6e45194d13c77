// The program's random numbers: one generator per thread, so the conversion
// thread and the windows never share state or a lock.
#pragma once

#include <cstdint>

namespace tessaro {

// A small, fast 64-bit generator (wyrand step). Not for cryptography.
class TRandomGenerator {
public:
    constexpr explicit TRandomGenerator(uint64_t seed = 0) : state_(seed) {}

    void Seed(uint64_t seed) { state_ = seed; }

    uint64_t Next64()
    {
        state_ += 0xA0761D6478BD642FULL;
        unsigned __int128 t = static_cast<unsigned __int128>(state_) * (state_ ^ 0xE7037ED1A0B428DBULL);
        return static_cast<uint64_t>(t >> 64) ^ static_cast<uint64_t>(t);
    }
    uint32_t Next32() { return static_cast<uint32_t>(Next64() >> 32); }

    // A uniform integer 0..n - 1; 0 when n <= 0. Multiply-shift with rejection,
    // so no value is favoured.
    int Below(int n)
    {
        if (n <= 0)
            return 0;
        uint32_t range = static_cast<uint32_t>(n);
        uint64_t m = static_cast<uint64_t>(Next32()) * range;
        if (static_cast<uint32_t>(m) < range) {
            uint32_t threshold = (0u - range) % range;
            while (static_cast<uint32_t>(m) < threshold)
                m = static_cast<uint64_t>(Next32()) * range;
        }
        return static_cast<int>(m >> 32);
    }

private:
    uint64_t state_;
};

// This thread's generator, seeded from the system on first use. Hot loops take
// the reference once.
TRandomGenerator& ThreadRandom();

// A uniform integer 0..n - 1 from this thread's generator; 0 when n <= 0.
int Random(int n);

// Restarts this thread's generator at a fixed point (tests want repeatable runs).
void RandSeed(uint64_t seed);

}  // namespace tessaro
