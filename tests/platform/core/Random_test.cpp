/*
 * Checks that Random(n) answers zero for any n of one or less, stays within 0..n-1 and reaches
 * every value there, that RandSeed with the same seed repeats a sequence, and that seeding in one
 * thread leaves another thread's sequence where it was.
 */
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace tessaro {
namespace {

TEST(Random, NonPositiveRangeAnswersZero)
{
    for (int n : {0, -1, -1000})
        EXPECT_EQ(Random(n), 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(Random(1), 0);
}

TEST(Random, StaysInRangeAndCoversIt)
{
    std::array<int, 10> counts{};
    for (int i = 0; i < 10000; ++i) {
        int v = Random(10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        ++counts[static_cast<size_t>(v)];
    }
    // Ten thousand draws over ten values average 1000 each; 800 leaves room for chance yet catches
    // a value drawn rarely or never.
    for (int c : counts)
        EXPECT_GT(c, 800);  // about 1000 each
}

TEST(Random, SeedRepeatsTheSequence)
{
    RandSeed(42);
    std::array<int, 8> first{};
    for (int& v : first)
        v = Random(1000000);
    RandSeed(42);
    for (int v : first)
        EXPECT_EQ(Random(1000000), v);
}

TEST(Random, EachThreadHasItsOwnGenerator)
{
    RandSeed(7);
    int here = Random(1 << 30);
    RandSeed(7);
    int there = -1;
    std::thread([&] {
        // Seeding another thread does not move this thread's sequence.
        RandSeed(99);
        there = Random(1 << 30);
    }).join();
    EXPECT_EQ(Random(1 << 30), here);
    RandSeed(99);
    EXPECT_EQ(Random(1 << 30), there);
}

}  // namespace
}  // namespace tessaro
