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
