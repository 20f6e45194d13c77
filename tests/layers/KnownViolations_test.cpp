/*
 * Tests reading the known-violations list and comparing it with a report. The report is built by
 * hand, so no source tree is needed. The cases cover a listed key that still occurs, an unlisted
 * one and a listed one that is gone.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sstream>

#include "tests/layers/KnownViolations.h"

using ::testing::ElementsAre;

namespace tessaro::layers {
namespace {

TEST(KnownViolations, ReadsOneKeyALine)
{
    // The comment, the blank line and "#b" are skipped, and the padding and carriage return around
    // "a.h: x" are trimmed.
    std::istringstream in("# the tree today\n\n  a.h: x  \r\n#b\nfolder loop: a -> b\n");
    EXPECT_THAT(ReadKnownViolations(in), ElementsAre("a.h: x", "folder loop: a -> b"));
}

TEST(KnownViolations, OnlyNewOnesAndGoneOnesFail)
{
    TLayerReport report;
    report.Violations = {{"a.cpp: includes x", "a.cpp:3: includes x"},
                         {"folder loop: a -> b", "folder loop: a -> b (a and b include each other): ..."},
                         {"b.cpp: includes y", "b.cpp:1: includes y"}};
    // a.cpp and the folder loop are listed and found, which gives Known 2; b.cpp is found but not
    // listed, so it is New; c.cpp is listed but not found, so it is Gone.
    TKnownComparison c = CompareWithKnown(report, {"a.cpp: includes x", "folder loop: a -> b", "c.cpp: gone"});
    EXPECT_EQ(c.Known, 2);
    ASSERT_EQ(c.New.size(), 1u);
    // New holds the whole violation, so its line-numbered text is what gets printed.
    EXPECT_EQ(c.New[0].Text, "b.cpp:1: includes y");
    EXPECT_THAT(c.Gone, ElementsAre("c.cpp: gone"));

    // With every found key listed and nothing extra, the check passes.
    TKnownComparison clean = CompareWithKnown(report, {"a.cpp: includes x", "folder loop: a -> b", "b.cpp: includes y"});
    EXPECT_TRUE(clean.New.empty());
    EXPECT_TRUE(clean.Gone.empty());
}

}  // namespace
}  // namespace tessaro::layers
