/*
 * Checks FileSizeToStr's unit steps and its locale-independent decimal point. It also checks how
 * SplitString handles head and rest, and that SeekFlagBits keeps only the low four bits.
 */
#include "engine/core/TextUtils.h"

#include <clocale>
#include <gtest/gtest.h>

#include "engine/core/SeekFlags.h"

namespace tessaro {
namespace {

TEST(FileSizeToStr, UnitStepsAboveWholeUnit)
{
    const struct {
        int64_t size;
        const char* text;
    } cases[] = {
        {0, "0 Byte"},
        {1024, "1024 Byte"},
        {1025, "1.00 KB"},
        {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},
        {1073741824, "1024.00 MB"},
        {1073741825, "1.00 GB"},
        {5368709120LL, "5.00 GB"},
        {-5, "-5 Byte"},
    };
    // A larger unit is used only above one whole unit, so 1024 stays in bytes and 1048576 shows as
    // 1024.00 KB, while 1025 divided by 1024 rounds to 1.00 KB.
    for (const auto& c : cases)
        EXPECT_EQ(FileSizeToStr(c.size), c.text) << c.size;
}

TEST(FileSizeToStr, DecimalPointIgnoresLocale)
{
    if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "German locale not installed";
    std::string text = FileSizeToStr(1536);
    // The C locale is restored before the check, so a failure does not leave a comma decimal point
    // behind for other tests.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "1.50 KB");
}

TEST(SplitString, HeadAndRest)
{
    const struct {
        const char* s;
        const char* delimiter;
        bool remove;
        const char* head;
        const char* rest;
    } cases[] = {
        {"a=b=c", "=", true, "a", "b=c"},
        {"a=b=c", "=", false, "a", "a=b=c"},
        {"abc", "=", true, "abc", ""},
        {"abc", "=", false, "abc", "abc"},
        {"=abc", "=", true, "", "abc"},
        {"abc=", "=", true, "abc", ""},
        {"key::value::x", "::", true, "key", "value::x"},
        {"", "=", true, "", ""},
        {"abc", "", true, "abc", ""},
    };
    for (const auto& c : cases) {
        std::string s = c.s;
        // head starts as "stale" to prove SplitString always overwrites it. With remove false the
        // input stays whole, and without a match the head is the whole string. An empty delimiter
        // behaves like no match.
        std::string head = "stale";
        SplitString(s, c.delimiter, c.remove, head);
        EXPECT_EQ(head, c.head) << c.s << " at " << c.delimiter;
        EXPECT_EQ(s, c.rest) << c.s << " at " << c.delimiter;
    }
}

TEST(SeekFlagBits, KeepsLowFourBits)
{
    EXPECT_EQ(SeekFlagBits(0x00), 0);
    EXPECT_EQ(SeekFlagBits(0x01), 1);
    EXPECT_EQ(SeekFlagBits(0x0F), 15);
    // 0xF5 gives 5 because the upper four bits are dropped.
    EXPECT_EQ(SeekFlagBits(0xF5), 5);
}

}  // namespace
}  // namespace tessaro
