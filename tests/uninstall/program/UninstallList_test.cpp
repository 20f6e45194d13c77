/*
 * Tests the list reader in two steps: how raw bytes split into lines, and which files the loader
 * accepts by their first line. Each case comes from a table, and the input is printed beside a
 * failed expectation, so a failing case names itself.
 */
#include "UninstallFakes.h"
#include "uninstall/UninstallList.h"

#include <gtest/gtest.h>

namespace tessaro::uninstall {
namespace {

TEST(SplitListLines, LineEndsLfAndCrLf)
{
    struct Case {
        QByteArray text;
        std::vector<QByteArray> lines;
    };
    // Each text comes with the lines it must give. "\n" alone gives one empty line because the
    // loop stops once start reaches the end. A lone CR stays in the name, since only a CR just
    // before LF is dropped.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        // A lone CR is part of the name, not a line end.
        {"a\rb\n", {"a\rb"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitListLines(c.text), c.lines) << c.text.toStdString();
}

TEST(LoadUninstallList, AcceptsOnlyTheExactHeader)
{
    // One temporary tree holds the list file for every case in turn.
    testing::TempTree tree;
    struct Case {
        QByteArray text;
        bool accepted;
    };
    // The first line is compared byte for byte with the header. A change of case, a leading or
    // trailing space, or an empty first line each refuse the list. A header with no line end at
    // all is still accepted.
    const Case cases[] = {
        {"Orvanta Uninstall\n/a\n", true},
        {"Orvanta Uninstall\r\n/a\r\n", true},
        {"Orvanta Uninstall", true},
        {"orvanta uninstall\n/a\n", false},
        {"ORVANTA UNINSTALL\n", false},
        {"Orvanta Uninstall \n", false},
        {" Orvanta Uninstall\n", false},
        {"\nOrvanta Uninstall\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        tree.MakeFile("Uninstall.txt", c.text);
        const auto lines = LoadUninstallList(QString::fromStdString(tree.Path("Uninstall.txt")));
        EXPECT_EQ(lines.has_value(), c.accepted) << c.text.toStdString();
    }
}

TEST(LoadUninstallList, MissingOrUnreadableListIsRefused)
{
    testing::TempTree tree;
    // A missing list gives no lines; there is no fallback.
    EXPECT_FALSE(LoadUninstallList(QString::fromStdString(tree.Path("Uninstall.txt"))));
    tree.MakeFolder("Uninstall.txt");
    // A folder in the list's place is refused as well.
    EXPECT_FALSE(LoadUninstallList(QString::fromStdString(tree.Path("Uninstall.txt"))));
}

}  // namespace
}  // namespace tessaro::uninstall
