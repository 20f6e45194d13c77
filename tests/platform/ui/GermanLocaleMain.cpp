// The application object started the way a German desktop starts it, with
// LC_ALL=de_DE.UTF-8: number texts still use the "C" notation, the rest of
// the locale stays the user's. A program of its own, so that the locale is
// in place before Qt reads it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/Application.h"

namespace tessaro {
namespace {

TEST(ApplicationTest, NumbersUseTheCNotation)
{
    // Qt took the environment's locale: the check below is not a C locale's default.
    ASSERT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)).rfind("de_DE", 0), 0u)
        << "the de_DE.UTF-8 locale is not installed";
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 2.25);
    EXPECT_STREQ(text, "2.25");
    EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
}

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    ::testing::InitGoogleTest(&argc, argv);
    tessaro::TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
