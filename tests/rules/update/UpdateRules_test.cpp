/*
 * Tests the text rules of an update: reading version numbers, parsing the news into version,
 * message, link and file list, turning folder lines and URLs into relative folders and file names,
 * writing the list text, telling programs by content, and accepting only web addresses. Each test
 * calls one helper with literal input and checks the result, and the locale test sets LC_NUMERIC
 * temporarily and puts it back.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "rules/update/UpdateRules.h"
#include "rules/update/UpdateSignature.h"

namespace tessaro {
namespace {

TEST(UpdateRules, VersionNumbers)
{
    // A value of 0 marks a refused text, so "0" cannot be told from a refusal here; inf, nan,
    // exponents, signs and hex are forms strtod would accept but a version must not.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"4", 4},     {"4.1", 4.1},   {"4,1", 4.1}, {" 4.1\t", 4.1}, {"4.1\r", 0}, {"4.1a", 0},
        {"", 0},      {"v4", 0},      {"4..1", 0},  {"10.25", 10.25},
        // Digits with one "." or "," and blanks around them, nothing else.
        {"0", 0},     {"12", 12},     {"4.", 4},    {".5", 0.5},     {"4,", 4},   {",5", 0.5},
        {"04.10", 4.1}, {" 4,25 ", 4.25}, {"\t10\t", 10},
        {".", 0},     {",", 0},       {" ", 0},     {"4.1.2", 0},    {"4,1.2", 0}, {"4 .1", 0},
        {"inf", 0},   {"INF", 0},     {"infinity", 0}, {"nan", 0},   {"NaN", 0},  {"nan(1)", 0},
        {"1e1", 0},   {"1E1", 0},     {"4.1e2", 0}, {"4e0", 0},      {"+4.1", 0}, {"-4.1", 0},
        {"0x10", 0},  {"4.1f", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ReadVersionNumber(c.text), c.value) << c.text;
    // Digits beyond what a number holds are no version either.
    EXPECT_EQ(ReadVersionNumber(std::string(400, '9')), 0);
}

TEST(UpdateRules, VersionNumbers_IgnoreTheLocale)
{
    // The locale name is copied because the string setlocale returns can change on the next call;
    // it is restored at the end.
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before ? before : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    // In the German locale the decimal separator is a comma, so a locale-bound reading would treat
    // "4.1" differently.
    EXPECT_DOUBLE_EQ(ReadVersionNumber("4.1"), 4.1);
    EXPECT_DOUBLE_EQ(ReadVersionNumber("4,1"), 4.1);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(UpdateRules, ParsesTheFileList)
{
    // The first line is the version, the lines up to <download> are the message with their
    // newlines, then come pairs of URL and folder line up to <end>; text after <end> is ignored.
    const TUpdateNews news = ParseUpdateNews(
        "4.1\nA new version!\nMore news.\n<download>\nhttp://h/a/one.bin\nfolder: \\data\n"
        "http://h/two.bin\nfolder: \n<end>\ntrailing\n");
    EXPECT_DOUBLE_EQ(news.Version, 4.1);
    EXPECT_TRUE(news.HasDownload);
    EXPECT_FALSE(news.HasLink);
    EXPECT_EQ(news.Message, "A new version!\nMore news.\n");
    ASSERT_EQ(news.Files.size(), 2u);
    EXPECT_EQ(news.Files[0].Url, "http://h/a/one.bin");
    EXPECT_EQ(news.Files[0].FolderLine, "folder: \\data");
    EXPECT_EQ(news.Files[1].FolderLine, "folder: ");
    EXPECT_TRUE(news.Ended);
}

TEST(UpdateRules, CrLfReadsLikeLf)
{
    const std::string lf = "4.1\nNews\n<download>\nhttp://h/x\nfolder: \n<end>\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const TUpdateNews a = ParseUpdateNews(lf), b = ParseUpdateNews(crlf);
    EXPECT_DOUBLE_EQ(b.Version, 4.1);
    EXPECT_EQ(b.Message, a.Message);
    ASSERT_EQ(b.Files.size(), 1u);
    EXPECT_EQ(b.Files[0].Url, "http://h/x");
    EXPECT_EQ(b.Files[0].FolderLine, "folder: ");
    EXPECT_TRUE(b.Ended);
}

TEST(UpdateRules, LinkMakesANotice)
{
    // The <link> line leaves an empty line in the message, and no files are read after <download>
    // even though a URL and a folder line follow.
    const TUpdateNews news =
        ParseUpdateNews("4.1\nNew version!\n<link>http://www.example.com/new\n<download>\nhttp://h/x\nf\n<end>\n");
    EXPECT_TRUE(news.HasLink);
    EXPECT_EQ(news.Link, "http://www.example.com/new");
    EXPECT_EQ(news.Message, "New version!\n\n");
    EXPECT_TRUE(news.Files.empty());
}

TEST(UpdateRules, ListsThatEndEarly)
{
    // No marker: nothing to offer.
    EXPECT_FALSE(ParseUpdateNews("4.1\nNews only\n").HasDownload);
    // No "<end>": the complete pairs read so far; a URL without its folder line is dropped.
    const TUpdateNews open = ParseUpdateNews("4.1\n<download>\nhttp://h/a\nfolder: \nhttp://h/b");
    // Without <end>, Ended stays false.
    EXPECT_FALSE(open.Ended);
    ASSERT_EQ(open.Files.size(), 1u);
    EXPECT_EQ(open.Files[0].Url, "http://h/a");
    EXPECT_TRUE(ParseUpdateNews("4.1\n<download>\n").Files.empty());
}

TEST(UpdateRules, FolderLines)
{
    // Backslashes become "/", a leading separator is dropped and a trailing "/" added; any ".."
    // step, a double leading separator and a drive letter are refused, while "..data" is an
    // ordinary name.
    const struct {
        const char* line;
        const char* folder;  // nullptr: refused
    } cases[] = {
        {"folder: ", ""},
        {"folder:", ""},
        {"", ""},
        {"folder: \\", ""},
        {"folder: \\data", "data/"},
        {"folder: data", "data/"},
        {"folder: data/", "data/"},
        {"folder: \\LibAV\\sub", "LibAV/sub/"},
        {"folder: /lib", "lib/"},
        {"folder: \\..", nullptr},
        {"folder: data\\..\\..", nullptr},
        {"folder: ../x", nullptr},
        {"folder: a/../b", nullptr},
        {"folder: \\\\server", nullptr},
        {"folder: //etc", nullptr},
        {"folder: C:\\Windows", nullptr},
        {"folder: ..data", "..data/"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> folder = FolderOfLine(c.line);
        if (c.folder) {
            ASSERT_TRUE(folder.has_value()) << c.line;
            EXPECT_EQ(*folder, c.folder) << c.line;
        } else {
            EXPECT_FALSE(folder.has_value()) << c.line;
        }
    }
}

TEST(UpdateRules, FileNamesOfUrls)
{
    // The name is whatever follows the last "/"; a trailing "/", "." or "..", and ".." followed by
    // a backslash, give no name.
    EXPECT_EQ(FileNameOfUrl("http://h/a/b/tessaro").value(), "tessaro");
    EXPECT_EQ(FileNameOfUrl("tessaro").value(), "tessaro");
    EXPECT_FALSE(FileNameOfUrl("http://h/a/").has_value());
    EXPECT_FALSE(FileNameOfUrl("http://h/..").has_value());
    EXPECT_FALSE(FileNameOfUrl("http://h/.").has_value());
    EXPECT_FALSE(FileNameOfUrl("http://h/..\\x").has_value());
}

TEST(UpdateRules, UpdateListHasCrLfLines)
{
    EXPECT_EQ(UpdateListText("tessaro", {"/p/a", "/p/data/b"}), "tessaro\r\n/p/a\r\n/p/data/b\r\n");
}

TEST(UpdateRules, ProgramsByContent)
{
    // The ELF bytes or a "#!" start make program content; "ELF" without \x7f and "#" alone do not.
    EXPECT_TRUE(IsProgramContent(std::string("\x7f" "ELF\x02", 5)));
    EXPECT_TRUE(IsProgramContent("#!/bin/sh\n"));
    EXPECT_FALSE(IsProgramContent("ELF"));
    EXPECT_FALSE(IsProgramContent("#"));
    EXPECT_FALSE(IsProgramContent(""));
    EXPECT_FALSE(IsProgramContent("plain data"));
}

TEST(UpdateRules, OnlyWebPagesAreOpenedFromTheNews)
{
    const struct {
        const char* text;
        bool web;
    } cases[] = {{"http://www.example.com/new", true}, {"HTTPS://example.com", true}, {"file:///etc/passwd", false},
                 {"/usr/bin/xterm", false},          {"http://", false},            {"https:///x", false},
                 {"javascript:alert(1)", false},     {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsWebAddress(c.text), c.web) << c.text;
}

}  // namespace
}  // namespace tessaro
