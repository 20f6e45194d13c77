/*
 * Checks Format against Delphi's format conversions. The tests cover zero-padded precision for
 * integers, upper-case hex, index specifiers, widths and precisions taken by a star, EConvertError
 * for arguments that do not fit their conversion, a cap of MaxFormatWidth on widths and
 * precisions, and a decimal point that ignores the C locale.
 */
#include "platform/core/Format.h"

#include <clocale>
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"

namespace tessaro {
namespace {

TEST(Format, DelphiConversions)
{
    struct Case {
        std::string got, want;
    } cases[] = {
        {Format("%.2d:%.2d:%.2d.%.3d", 1, 2, 3, 4), "01:02:03.004"},
        {Format("%d Byte", int64_t{-5}), "-5 Byte"},
        {Format("%.2f MB", 1.0 + 1.0 / 1048576), "1.00 MB"},
        {Format("%s%s / 0x%.4X", "XV", "ID", 0x44495658), "XVID / 0x44495658"},
        {Format("0x%.4x", 1), "0x0001"},
        {Format("%5s|%-5s|", "ab", "cd"), "   ab|cd   |"},
        {Format("%.3s", "abcdef"), "abc"},
        {Format("100%%"), "100%"},
        {Format("%x", -1), "FFFFFFFF"},
        {Format("%1:s %0:s", "a", "b"), "b a"},
        {Format("%u", 4000000000u), "4000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Format, MismatchRaisesConvertError)
{
    EXPECT_THROW(Format("%d", "text"), EConvertError);
    EXPECT_THROW(Format("%s %s", "one"), EConvertError);
    EXPECT_THROW(Format("%f", 3), EConvertError);
}

TEST(Format, StarTakesWidthAndPrecisionFromTheArguments)
{
    struct Case {
        std::string got, want;
    } cases[] = {
        {Format("%*d|", 5, 42), "   42|"},
        {Format("%-*d|", 5, 42), "42   |"},
        {Format("%*d|", -5, 42), "42   |"},
        {Format("%.*f", 2, 3.14159), "3.14"},
        {Format("%*.*s|", 6, 3, "abcdef"), "   abc|"},
        {Format("%*d %s", 3, 7, "after"), "  7 after"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
    EXPECT_THROW(Format("%*d", "wide", 1), EConvertError);
    // The star takes the only argument, which leaves %d with none.
    EXPECT_THROW(Format("%*d", 4), EConvertError);
}

TEST(Format, WidthsAndPrecisionsAreHeldToTheBound)
{
    // Ten digits overflow an int; the result stays at the bound.
    EXPECT_EQ(Format("%9999999999d", 1).size(), static_cast<size_t>(MaxFormatWidth));
    EXPECT_EQ(Format("%-3000000000s|", "a").size(), static_cast<size_t>(MaxFormatWidth) + 1);
    const std::string digits = Format("%.400000d", 7);
    EXPECT_EQ(digits.size(), static_cast<size_t>(MaxFormatWidth));
    EXPECT_EQ(digits.back(), '7');
    const std::string fixed = Format("%.99999f", 0.5);
    // Precision is capped as well: MaxFormatWidth decimals plus the "0." in front.
    EXPECT_EQ(fixed.size(), static_cast<size_t>(MaxFormatWidth) + 2);
    EXPECT_EQ(fixed.substr(0, 4), "0.50");
    EXPECT_EQ(Format("%*d", 1 << 30, 1).size(), static_cast<size_t>(MaxFormatWidth));
}

TEST(Format, DecimalPointIgnoresLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "German locale not installed";
    EXPECT_EQ(Format("%.2f", 2.5), "2.50");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace tessaro
